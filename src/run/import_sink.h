#pragma once

#include "run/importer.h"
#include "run/record_sink.h"

namespace run {

/// The sink of a real run: each page's records go to the importer; refusals
/// and preparation failures were counted already and show nothing more.
class ImportSink : public RecordSink {
 public:
  explicit ImportSink(Importer& importer) : importer_(importer) {}

  void begin_run() override {}
  void refused(const process::Verdict&, const source::PageContext&) override {}
  void unprepared(const std::string&, const std::string&, const source::PageContext&) override {}
  bool take(process::Records& records, const source::PageContext& page) override {
    return importer_.import_page(records, page);
  }
  bool posts() const override { return true; }

 private:
  Importer& importer_;
};

}  // namespace run
