/*
 * Posts a page's records to the site one by one and gives each a counted outcome, unless a stop
 * leaves it for the next run. import_page first prepares the whole page with make_ready, then
 * hands each record to import_record, which posts through post_record and turns the last reply
 * into counts and log lines. Three members carry state across records: site_outage_ tells whether
 * the site is reachable, site_answers_ which requests it has answered, and title_gate_ guards
 * posts by title. Replies are masked before they are read, and failure texts before they are
 * logged or counted.
 */
#include "run/importer.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "cms/content_form.h"
#include "cms/form_encoding.h"
#include "cms/four_byte_chars.h"
#include "cms/item_form.h"
#include "cms/reply_lines.h"
#include "cms/reply_verdict.h"
#include "cms/type_id.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "report/report.h"
#include "source/browser_identity.h"

namespace run {

using common::Json;

namespace {

std::string item_words(std::size_t position) {
  return "第 " + std::to_string(position) + " 条数据";
}

std::string record_naming(const std::string& title, const source::PageContext& page) {
  return " - 《" + title + "》" + page.source_naming;
}

// Why a site answers a record holding 4-byte characters with nothing, for a
// run that keeps them.
constexpr const char* kFourByteHint =
    "记录含 4 字节字符(表情等)，站点返回空内容多半是数据表不支持: 把站点的数据表转换为 "
    "utf8mb4，或设置 four_byte_chars";

}  // namespace

// The outage callback captures this object, so the importer must stay at its address while
// site_outage_ can use it.
Importer::Importer(const config::Settings& settings, ImportParts parts)
    : settings_(settings),
      parts_(parts),
      retry_policy_{.retries = settings.post_retries},
      site_outage_(settings.site_outage_wait, parts.clock,
                   [this] { return receive_api_answers(); }) {}

bool Importer::receive_api_answers() { return !probe_site().counts_toward_outage; }

cms::ReplyVerdict Importer::probe_site() {
  cms::ReplyVerdict verdict;
  // Starts as "no answer", so an empty URL is reported as an outage without sending anything.
  verdict.counts_toward_outage = true;
  if (settings_.maccms_url.empty()) return verdict;
  cms::ReceivePost probe;
  probe.endpoint = cms::receive_endpoint(settings_.maccms_url, process::kDefaultKind);
  probe.user_agent = source::random_user_agent(parts_.random);
  probe.timeout = settings_.probe_timeout;
  // The ticket is taken before the send: an answer to this probe then vouches only for posts that
  // went out earlier, not for one sent while the probe was under way.
  SiteAnswers::Ticket ticket = site_answers_.sending();
  verdict = cms::read_probe_reply(parts_.mask(cms::send_post(parts_.transport, probe)));
  if (!verdict.counts_toward_outage) site_answers_.answered(ticket);
  return verdict;
}

// Tells whether a copy of a possibly queued post may go out. An answer already recorded for a
// later request settles it without traffic; otherwise one probe is sent, and its failure is
// reported to site_outage_ just like that of a post.
bool Importer::site_moved_past(SiteAnswers::Ticket ticket, bool told_held, const std::string& title,
                               const source::PageContext& page, Attempts& attempts) {
  if (site_answers_.answered_after(ticket)) return true;
  if (!told_held) {
    common::log_info(
        "《" + title +
        "》的提交已发送但未收到站点回复，可能仍在站点队列中: 站点答复其后的请求之前不重发" +
        page.source_naming);
  }
  double sent_at = parts_.clock.now();
  cms::ReplyVerdict probe = probe_site();
  if (!probe.counts_toward_outage) return true;
  site_outage_.record_unreachable(sent_at);
  // What the probe met, the copy it stood in for would have met.
  if (probe.error) attempts.verdict.error = std::move(probe.error);
  return false;
}

// The pause after a replied record (`post_pause`, else the request delays).
// The reply is already counted, so a pause that cannot be taken is reported
// and skipped rather than failing the record.
void Importer::pause_after_reply(std::size_t position, const std::string& title,
                                 const source::PageContext& page) {
  try {
    const config::PauseBounds pause = config::pause_after_record(settings_);
    common::random_delay(parts_.clock, parts_.random, pause.min, pause.max);
  } catch (const std::exception& failure) {
    common::log_error(item_words(position) + "导入后的暂停无法进行: " + common::describe(failure) +
                      record_naming(title, page));
  }
}

// Gives a record up to retries + 1 turns, each spent on a post or on a failed probe. With 2
// retries, an unanswered post followed by two failed probes uses all three turns and returns with
// sent still 1. The caller must therefore look at sent, not at the number of turns, to know
// whether anything reached the network.
Importer::Attempts Importer::post_record(const net::Request& post, const std::string& title,
                                         const source::PageContext& page) {
  Attempts attempts;
  // The last attempt went out whole and got no usable reply: it may still
  // wait in the site's queue, so no copy follows it until the site has
  // answered a request sent after it.
  std::optional<SiteAnswers::Ticket> maybe_queued;
  bool told_held = false;  // the line saying so was logged
  for (int retry = 0;; ++retry) {
    // May block during an outage. False means the site was given up, which stops the whole run and
    // not just this record.
    bool site_may_answer = site_outage_.wait_until_reachable();
    if (!site_may_answer) {
      parts_.stop.stop(report::StopReason::kSiteDown);
      attempts.cut_by_stop = true;
      // A record not sent yet is left for the next run; one perhaps still
      // queued at a site given up gets no last copy.
      if (attempts.sent == 0) return attempts;
      // Getting past this line with the site given up allows one last post: either the previous
      // attempt cannot be queued, or the site has answered something sent after it. The return
      // condition below then ends the loop whatever the reply.
      if (maybe_queued && !site_answers_.answered_after(*maybe_queued)) return attempts;
    }
    // The exchange marks the notice as logged when it is first passed on, so repeated probes for
    // the same held copy do not log it again. A real post clears the mark.
    if (maybe_queued && site_may_answer &&
        !site_moved_past(*maybe_queued, std::exchange(told_held, true), title, page, attempts)) {
      // The probe took this attempt's turn.
      if (retry >= retry_policy_.retries) return attempts;
      double wait =
          retry_wait(retry_policy_, retry + 1, attempts.verdict, parts_.clock.now(), parts_.random);
      common::log_debug("探测站点未获答复，" + report::one_decimal(wait) + " 秒后再确认《" + title +
                        "》可否重发" + page.source_naming);
      parts_.clock.sleep(wait);
      continue;
    }
    // Time and ticket are both taken before sending, because the outage and the order of answers
    // are judged by when a request left, not by when its reply came or timed out.
    double sent_at = parts_.clock.now();
    SiteAnswers::Ticket ticket = site_answers_.sending();
    attempts.verdict =
        cms::read_reply(parts_.mask(cms::send_post(parts_.transport, post)), page.kind);
    ++attempts.sent;
    const cms::ReplyVerdict& verdict = attempts.verdict;
    // Doubt about the previous copy ends here; only the reply to this one decides whether the next
    // must be held.
    maybe_queued.reset();
    told_held = false;
    if (verdict.may_be_queued) {
      maybe_queued = ticket;
    } else if (!verdict.counts_toward_outage) {
      // A reply that counts toward an outage does not show that the site itself worked through its
      // requests, so it releases no held copy.
      site_answers_.answered(ticket);
    }
    if (verdict.cut_short) {
      common::log_debug(parts_.mask("《" + title + "》的站点回复不完整(" + verdict.error->message +
                                    ")，但已是完整的回答"));
    } else if (verdict.sent_unanswered && attempts.first_unanswered.empty()) {
      // Only the first such cause is kept, and it stays when a later attempt is answered.
      // import_record needs it then to recognise a resent record or an unconfirmed failure.
      attempts.first_unanswered = cms::retry_cause(verdict);
    }
    if (verdict.counts_toward_outage) {
      site_outage_.record_unreachable(sent_at);
    } else {
      site_outage_.record_reachable();
    }
    // After the site was given up, a post in flight has had its last attempt.
    if (!verdict.worth_retry || retry >= retry_policy_.retries || !site_may_answer) {
      return attempts;
    }
    double wait = retry_wait(retry_policy_, retry + 1, verdict, parts_.clock.now(), parts_.random);
    common::log_warning(parts_.mask("《" + title + "》导入请求第 " + std::to_string(retry + 1) +
                                    " 次失败: " + cms::retry_cause(verdict) + "，" +
                                    report::one_decimal(wait) + " 秒后重试" + page.source_naming));
    parts_.clock.sleep(wait);
  }
}

// Removes the characters from the kept form and posts once more with a newly encoded body. Returns
// nullopt, leaving the post as it was, when no form was kept or nothing was removed. Both the post
// and the form in the ready record are changed in place, so a later look at that form finds the
// stripped text.
std::optional<Importer::Attempts> Importer::post_without_four_byte_chars(
    net::Request& post, ReadyRecord& ready, const source::PageContext& page) {
  if (!ready.four_byte_form) return std::nullopt;
  cms::Form& form = *ready.four_byte_form;
  cms::StrippedChars stripped = cms::strip_four_byte_chars(form);
  if (stripped.removed == 0) return std::nullopt;
  std::string fields;
  for (const std::string& field : stripped.fields) fields += (fields.empty() ? "" : ", ") + field;
  common::log_warning(
      ready.posted_title + " 含 4 字节字符(表情等)，站点数据表不支持，已去除后重新提交 (" +
      std::to_string(stripped.removed) + " 个字符, 字段: " + fields + ")" + page.source_naming);
  post.body = cms::encode_form(form, settings_.form_double_encode);
  // The pass of the first post has ended by now, so the gate is entered afresh, under the title as
  // it was first posted.
  TitleGate::Pass pass(title_gate_, ready.posted_title);
  return post_record(post, ready.posted_title, page);
}

// Needs a verdict that carries an error. When an earlier attempt may have reached the site, the
// reason names both the first and the last cause and the failure is counted as unconfirmed;
// otherwise the last error stands alone.
void Importer::count_unanswered(const Attempts& attempts, std::size_t position,
                                const std::string& title, const source::PageContext& page) {
  const std::string& last = attempts.verdict.error->message;
  bool unconfirmed = !attempts.first_unanswered.empty();
  std::string reason =
      "导入请求异常: " + (unconfirmed ? "已发送但未收到站点回复，站点可能已保存 (第一次: " +
                                            attempts.first_unanswered + "; 最后一次: " + last + ")"
                                      : last);
  common::log_error(parts_.mask(item_words(position) + reason + record_naming(title, page)));
  parts_.counters.add_failed(page, title, parts_.mask(reason), unconfirmed);
}

// Does all the work on a record that needs no network. Whatever goes wrong inside the try is
// stored and thrown again by import_record, so one bad record neither stops the preparation of the
// others nor loses its place in the order of outcomes.
Importer::ReadyRecord Importer::make_ready(process::Record& record, std::size_t position,
                                           std::size_t count,
                                           const source::PageContext& page) const {
  Json title = record.posted_title(position);
  ReadyRecord ready;
  ready.title = common::text_form(title);
  const std::string& title_text = ready.title;
  // Lines are held back and written when the record's turn comes, which keeps them next to its
  // reply lines although the whole page is prepared first. Disabled levels are dropped here to
  // save memory.
  auto log = [&ready](common::Level level, std::string message) {
    if (common::Logger::instance().enabled(level)) {
      ready.lines.push_back({level, std::move(message)});
    }
  };
  try {
    ready.posted_title = cms::form_text(title);
    if (!record.fields().is_object()) {
      throw common::Failure(common::FailureKind::kForm,
                            "数据项不是对象，而是" + common::kind_words(record.fields()));
    }
    log(common::Level::kInfo, "导入数据前检查分类ID: 《" + title_text +
                                  "》, 原始ID: " + common::text_form(record.type_id()));
    config::RecordRules rules =
        config::record_rules(settings_, parts_.category_mapping, page.source);
    // Must precede final_type_id, which reads the id back from the record after the remapping.
    if (auto remapped = cms::remap_type_id(record, rules.type_ids, rules.category_mapping)) {
      log(common::Level::kInfo, std::move(*remapped));
    }
    auto type_id = cms::final_type_id(record);
    if (!type_id) {
      log(common::Level::kWarning,
          "最终type_id无法转换为整数: " + common::text_form(record.type_id()) + ", 使用默认值0" +
              record_naming(title_text, page));
    }
    static const Json no_type_name = "";
    const Json& type_name = record.member("type_name", no_type_name);
    log(common::Level::kInfo, "最终使用的分类ID: 《" + title_text +
                                  "》, ID: " + std::to_string(type_id.value_or(0)) +
                                  ", 分类名称: " + common::text_form(type_name));

    // Judged with the id that would be posted, so a record whose id gave no integer is judged with
    // 0. A refused record returns without a form or a body.
    if (auto refusal = cms::refusal_before_post(record, type_id.value_or(0))) {
      log(common::Level::kError, "'" + title_text + "' 未导入: " + *refusal + page.source_naming);
      ready.refusal = std::move(refusal);
      return ready;
    }
    cms::Form form = cms::build_content_form(record, title, settings_.api_key, type_id.value_or(0),
                                             settings_.extra_fields);
    // Has to happen before the form is encoded, since the body is built from the form as it stands
    // then.
    if (settings_.four_byte_chars == cms::FourByteChars::kStrip) cms::strip_four_byte_chars(form);
    if (common::debug_enabled()) {
      log(common::Level::kDebug, "正在导入第 " + std::to_string(position) + "/" +
                                     std::to_string(count) + " 条数据: 《" + title_text +
                                     "》, 分类ID: " + std::to_string(type_id.value_or(0)) +
                                     ", 分类名称: " + cms::form_text(type_name));
    }
    ready.body = cms::encode_form(form, settings_.form_double_encode);
    // Kept only for records holding such characters, as a second post needs the fields and not the
    // encoded body. The move comes last because encode_form still reads the form.
    if (cms::holds_four_byte_chars(form)) ready.four_byte_form = std::move(form);
  } catch (...) {
    ready.failure = std::current_exception();
  }
  return ready;
}

// Only two zero bounds mean no pause; 0 and 3, for example, still count as one, even if the drawn
// delay may be short.
bool Importer::pauses_after_reply() const {
  const config::PauseBounds pause = config::pause_after_record(settings_);
  return pause.min != 0 || pause.max != 0;
}

// Writes the prepared lines, posts, and maps the last verdict to an outcome. A record is counted
// here except when it was never sent or when an exception leaves the method; import_page counts
// the latter as a failure.
Importer::RecordEnd Importer::import_record(ReadyRecord& ready, std::size_t position,
                                            const std::string& endpoint,
                                            const source::PageContext& page,
                                            std::optional<common::LogBatch>& batch) {
  const cms::SecretMask& mask = parts_.mask;
  const std::string& title_text = ready.title;
  // The lines up to the post, and those of the reply, leave together; the
  // title gate, the post and the pause after it wait, so no batch spans them.
  if (!batch) batch.emplace();
  for (auto& line : ready.lines) common::Logger::instance().write(line.level, line.message);
  // Thrown after the prepared lines are written, so the log shows how far the record got before it
  // failed.
  if (ready.failure) std::rethrow_exception(ready.failure);
  if (ready.refusal) {
    parts_.counters.add_failed(page, title_text, *ready.refusal);
    return RecordEnd::kFailure;
  }

  cms::ReceivePost given;
  given.endpoint = endpoint;
  // The body is moved out, so a ready record can go through this method only once.
  given.body = std::move(ready.body);
  given.user_agent = source::random_user_agent(parts_.random);
  given.timeout = settings_.request_timeout;
  if (settings_.posts_through_proxy) given.proxy = parts_.proxies.get_proxy().value_or("");
  net::Request post = cms::receive_request(std::move(given));
  Attempts attempts;
  batch.reset();
  {
    TitleGate::Pass pass(title_gate_, ready.posted_title);
    attempts = post_record(post, title_text, page);
  }
  // The run was stopped before the first attempt. Nothing is counted, and the record stays open
  // for the next run.
  if (attempts.sent == 0) return RecordEnd::kNotPosted;
  using Kind = cms::ReplyVerdict::Kind;
  bool empty_reply = attempts.verdict.form == cms::ReplyVerdict::Form::kEmpty;
  if (empty_reply && settings_.four_byte_chars == cms::FourByteChars::kAuto) {
    std::optional<Attempts> again = post_without_four_byte_chars(post, ready, page);
    // A second round that sent nothing is dropped and the empty reply remains the result. One that
    // was sent replaces it but inherits the first unanswered cause, as the earlier copy may still
    // have been saved.
    if (again && again->sent > 0) {
      if (again->first_unanswered.empty()) again->first_unanswered = attempts.first_unanswered;
      attempts = std::move(*again);
    }
  }
  batch.emplace();
  const cms::ReplyVerdict& verdict = attempts.verdict;
  cms::ReplyLines lines = cms::reply_lines(verdict, title_text, position, common::debug_enabled());
  for (const auto& line : lines.log) {
    if (common::Logger::instance().enabled(line.level)) {
      // The reply's lines name the title already; a failure names the source too.
      bool failure = line.level >= common::Level::kWarning;
      common::Logger::instance().write(line.level,
                                       mask(line.message + (failure ? page.source_naming : "")));
    }
  }
  if (lines.echo) parts_.console.echo(mask(*lines.echo));
  switch (verdict.kind) {
    case Kind::kUnanswered:
      // No reply to count it by, and none to pause after.
      count_unanswered(attempts, position, title_text, page);
      return attempts.cut_by_stop ? RecordEnd::kFailureAtStop : RecordEnd::kFailure;
    case Kind::kUnreadable:
      // Leaves for the handler in import_page, which counts the failure; no pause follows.
      throw common::Failure(common::FailureKind::kForm, verdict.problem);
    case Kind::kStored: {
      // Both conditions are needed: "already stored" without an earlier unanswered post simply
      // means that the site knew the record from before.
      bool resent = !attempts.first_unanswered.empty() && cms::already_stored(verdict);
      if (resent) {
        common::log_info("《" + title_text +
                         "》首次提交未收到站点回复，重发后站点答无需更新: 应已由首次提交保存" +
                         page.source_naming);
      }
      parts_.counters.add_success(page, verdict.inserted, verdict.updated, verdict.unchanged,
                                  resent);
      break;
    }
    case Kind::kRefused: {
      std::string reason = std::move(lines.reason);
      // After a stripped second post the kept form no longer holds such characters, so the hint is
      // added only where they were really posted.
      if (empty_reply && ready.four_byte_form &&
          cms::holds_four_byte_chars(*ready.four_byte_form)) {
        reason += std::string("；") + kFourByteHint;
        common::log_warning("《" + title_text + "》" + kFourByteHint + page.source_naming);
      }
      // A gateway's answer after a post that may have reached the site.
      bool unconfirmed = verdict.counts_toward_outage && !attempts.first_unanswered.empty();
      if (unconfirmed) {
        std::string may_be_stored =
            "已发送但未收到站点回复，站点可能已保存 (第一次: " + attempts.first_unanswered + ")";
        common::log_warning(mask("《" + title_text + "》" + may_be_stored + page.source_naming));
        reason += "；" + may_be_stored;
      }
      parts_.counters.add_failed(page, title_text, mask(reason), unconfirmed);
      break;
    }
  }
  // Without a pause the next record's first lines follow at once: the
  // reply's lines wait for them, and both leave in one write.
  if (pauses_after_reply()) batch.reset();
  pause_after_reply(position, title_text, page);
  if (verdict.kind == Kind::kStored) return RecordEnd::kSuccess;
  // A gateway answered for the site at its last attempt.
  bool site_unheard = verdict.counts_toward_outage && attempts.cut_by_stop;
  return site_unheard ? RecordEnd::kFailureAtStop : RecordEnd::kFailure;
}

// Returns true when every record has a final outcome, failures included, and false when a stop
// left records to the next run. The records are consumed: the list is empty afterwards once a
// target URL is set.
bool Importer::import_page(process::Records& records, const source::PageContext& page) {
  if (records.empty()) {
    common::log_warning("没有可导入的数据");
    return true;
  }
  const std::size_t count = records.size();
  common::log_info("开始导入 " + std::to_string(count) + " 条数据到苹果CMS");
  if (settings_.maccms_url.empty()) {
    // Without a target no record of the page can be posted: each is one
    // failure, so the report still adds up.
    common::log_error("苹果CMS URL未配置");
    for (std::size_t i = 0; i < count; ++i) {
      parts_.counters.add_failed(page, common::text_form(records[i].posted_title(i + 1)),
                                 "苹果CMS URL未配置");
    }
    return true;
  }

  std::vector<ReadyRecord> ready;
  ready.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    ready.push_back(make_ready(records[index], index + 1, count, page));
  }
  // Everything the posts need is now in the ready records, so the page's data is freed before the
  // slow part begins.
  records = process::Records();
  const std::string endpoint = cms::receive_endpoint(settings_.maccms_url, page.kind);

  std::int64_t success_count = 0;
  std::int64_t fail_count = 0;
  bool whole = true;                      // every record has its outcome
  std::optional<common::LogBatch> batch;  // lines not written yet, ended before every wait
  for (std::size_t index = 0; index < count; ++index) {
    // Checked before each record, so a stop during one post, from this thread or another, prevents
    // the next.
    if (parts_.stop.stopped()) {
      whole = false;
      // Records never posted have no outcome and are not counted: the next
      // run collects them.
      std::int64_t left = static_cast<std::int64_t>(count - index);
      common::log_info("本次运行已停止，本页剩余 " + std::to_string(left) + " 条数据未提交");
      break;
    }
    std::size_t position = index + 1;
    const std::string& title = ready[index].title;
    // Stays a failure if import_record throws, so the tally below also covers the exceptions
    // counted in the handler.
    RecordEnd end = RecordEnd::kFailure;
    try {
      end = import_record(ready[index], position, endpoint, page, batch);
    } catch (const std::exception& failure) {
      const cms::SecretMask& mask = parts_.mask;
      common::log_error(mask(item_words(position) + "导入异常: " + common::describe(failure) +
                             record_naming(title, page)));
      if (common::debug_enabled()) common::log_debug(mask(common::stack_trace(failure)));
      parts_.counters.add_failed(page, title, mask("导入异常: " + common::describe(failure)));
    }
    if (end == RecordEnd::kNotPosted) {
      whole = false;
      // Neither tallied nor shown as progress, since the record has no outcome.
      continue;
    }
    // Counted failed, and left for the next run: the page stays open.
    if (end == RecordEnd::kFailureAtStop) whole = false;
    ++(end == RecordEnd::kSuccess ? success_count : fail_count);
    parts_.console.tick_progress();
  }

  // These are figures of the whole run, while the two tallies cover this page alone: a page with 2
  // failures may report 7 overall.
  report::Totals totals = parts_.counters.snapshot();
  common::log_info("导入完成: 总计 " + std::to_string(count) + " 条数据，成功 " +
                   std::to_string(success_count) + " 条，失败 " + std::to_string(fail_count) +
                   " 条(全局失败: " + std::to_string(totals.failed) + " 条)，过滤 " +
                   std::to_string(totals.filtered) + " 条");
  return whole;
}

}  // namespace run
