/*
 * Words two operator notes from plain numbers, doing no input or output of its own: one on how a
 * feed paged its records, one on how pauses limit posting.
 */
#include "commands/pace_notes.h"

#include "report/report.h"

namespace commands {

namespace {

// Records a second below which posting to one's own site is worth a note.
constexpr double kBriskPosting = 10;

}  // namespace

std::string page_size_line(std::int64_t page_size, const PageSizeSeen& seen) {
  const std::string asked = "  page_size: 请求每页 " + std::to_string(page_size) + " 条，";
  const std::int64_t served = seen.limit.value_or(seen.items);
  if (served == page_size) return asked + "源站按此分页";
  // Without `limit` the list length is only a guess, and a missing page count is taken as one
  // page: 30 records of 100 asked for may be all there are.
  if (!seen.limit && seen.items < page_size && seen.page_count.value_or(1) <= 1) {
    return asked + "首页只有 " + std::to_string(seen.items) + " 条且只有一页，无法判断源站是否支持";
  }
  return asked + "源站仍按每页 " + std::to_string(served) + " 条分页，不支持 page_size";
}

std::optional<std::string> posting_pace_note(std::int64_t threads, const config::PauseBounds& pause,
                                             bool from_post_pause) {
  const double mean = (pause.min + pause.max) / 2;
  // The zero test comes first to keep the division defined. At a mean of 0.5 s, 4 threads reach 8
  // a second and get the note, 5 reach 10 and get none.
  if (mean <= 0 || static_cast<double>(threads) / mean >= kBriskPosting) return std::nullopt;
  const std::string which =
      from_post_pause ? "post_pause" : "min_request_delay/max_request_delay (未设置 post_pause)";
  return "提示: 每条数据之后平均暂停 " + report::one_decimal(mean) + " 秒 (" + which + ")，" +
         std::to_string(threads) + " 个线程每秒最多提交约 " +
         report::one_decimal(static_cast<double>(threads) / mean) +
         " 条；暂停是为了礼让采集源，提交到自己的站点可设 \"post_pause\": [0, 0]";
}

}  // namespace commands
