/*
 * Converts the run state to JSON and back. state_json writes the members that read_source later
 * looks up by the same names, so a change to one side needs the other. Reading checks presence and
 * type member by member, and the first mismatch throws through refuse, so the caller gets either a
 * complete state or a Failure of kind kForm.
 */
#include "state/run_state.h"

#include "common/failure.h"
#include "common/values.h"
#include "report/report_json.h"

namespace state {

using common::Json;

namespace {

// Being noreturn, it lets the helpers below use a value right after their check without an else
// branch.
[[noreturn]] void refuse(const std::string& what) {
  throw common::Failure(common::FailureKind::kForm, "状态文件内容不正确: " + what);
}

// Built by appending: gcc 12 at -O3 warns falsely about `"…" + std::string&&`.
std::string quoted(const char* key) {
  std::string out("'");
  return out.append(key).append("'");
}

// A member that is present but null is returned like any other; the caller decides whether null is
// allowed. The reference points into `object`, which must outlive it.
const Json& member(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) refuse(std::string("缺少 ").append(quoted(key)));
  return *found;
}

// A number written with a fraction, such as 3.0, is refused too, since JSON parsing keeps it as
// floating point.
std::int64_t whole_number(const Json& value, const char* key) {
  if (!value.is_number_integer()) refuse(quoted(key) + " 应为整数");
  return value.get<std::int64_t>();
}

double seconds(const Json& value, const char* key) {
  if (!value.is_number()) refuse(quoted(key) + " 应为数字");
  return value.get<double>();
}

bool flag(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_boolean()) refuse(quoted(key) + " 应为 true 或 false");
  return value.get<bool>();
}

SourceState read_source(const Json& value) {
  if (!value.is_object()) refuse("采集源的状态应为对象");
  SourceState source;
  // This member must be present, but null is a valid value: it says that no completed run is
  // known.
  const Json& completed = member(value, "completed_run_started");
  if (!completed.is_null()) {
    source.completed_run_started = seconds(completed, "completed_run_started");
  }
  source.unfinished = flag(value, "unfinished");
  // Members added later are optional: files of earlier releases lack them.
  if (auto started = value.find("unfinished_run_started");
      started != value.end() && !started->is_null()) {
    source.unfinished_run_started = seconds(*started, "unfinished_run_started");
  }
  source.done_through = whole_number(member(value, "done_through_page"), "done_through_page");
  source.all_pages_read = flag(value, "all_pages_read");
  const Json& failed = member(value, "failed_pages");
  if (!failed.is_array()) refuse("'failed_pages' 应为列表");
  // Has to be filled before page_failures is read, because the check there looks pages up in this
  // set.
  for (const Json& page : failed) source.failed_pages.insert(whole_number(page, "failed_pages"));
  if (auto failures = value.find("page_failures"); failures != value.end()) {
    if (!failures->is_object()) refuse("'page_failures' 应为对象");
    for (const auto& [page, runs] : failures->items()) {
      std::optional<std::int64_t> number = common::text_to_integer(page);
      // With failed_pages [3, 7], the entry "3": 2 is accepted, while "5": 1 or a key that is no
      // number refuses the file. A failed page without an entry is fine.
      if (!number || !source.failed_pages.contains(*number)) {
        refuse("'page_failures' 的页码不在 'failed_pages' 中: " + page);
      }
      source.page_failures[*number] = whole_number(runs, "page_failures");
    }
  }
  // Only the number is read back; written_at is derived from it when writing and is ignored here.
  source.written = seconds(member(value, "written"), "written");
  return source;
}

// JSON object keys are text, so page 12 becomes "12"; read_source turns it back into a number.
Json failures_json(const std::map<std::int64_t, std::int64_t>& failures) {
  Json pages = Json::object();
  for (const auto& [page, runs] : failures) pages[std::to_string(page)] = runs;
  return pages;
}

}  // namespace

// Unset start times are written as null rather than left out, as read_source insists on finding
// completed_run_started.
Json state_json(const RunState& state) {
  Json sources = Json::object();
  for (const auto& [url, source] : state.sources) {
    sources[url] =
        Json{{"completed_run_started",
              source.completed_run_started ? Json(*source.completed_run_started) : Json(nullptr)},
             {"unfinished", source.unfinished},
             {"unfinished_run_started",
              source.unfinished_run_started ? Json(*source.unfinished_run_started) : Json(nullptr)},
             {"done_through_page", source.done_through},
             {"all_pages_read", source.all_pages_read},
             {"failed_pages", source.failed_pages},
             {"page_failures", failures_json(source.page_failures)},
             {"written", source.written},
             {"written_at", report::utc_timestamp(source.written)}};
  }
  return Json{{"version", kStateVersion}, {"sources", sources}};
}

RunState read_state(const Json& value) {
  if (!value.is_object()) refuse("应为对象");
  const Json& version = member(value, "version");
  // Checked before the sources, so a file with another version is reported as such and not as a
  // missing member. Only an equal version passes, older or newer ones do not.
  if (version != Json(kStateVersion)) refuse("不认识的版本 " + version.dump());
  const Json& sources = member(value, "sources");
  if (!sources.is_object()) refuse("'sources' 应为对象");
  RunState state;
  // One malformed source refuses the whole file, not just its own entry.
  for (const auto& [url, source] : sources.items()) state.sources[url] = read_source(source);
  return state;
}

}  // namespace state
