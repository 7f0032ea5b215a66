#include "shell/header.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "feeds/price_words.h"
#include "shell/pump.h"
#include "shell/tab_dispatcher.h"
#include "store/feed_tables.h"
#include "text/font_registry.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/clock_text.h"
#include "ui/look_button.h"
#include "ui/theme.h"
#include "ui/tooltip.h"
#include "web/web_clock.h"
#include "web/web_words.h"

namespace korva {
namespace {

constexpr float kHeaderTextSize = 15.0f;
constexpr float kClockSize = 13.0f;
constexpr float kCardTitleSize = 13.0f;
constexpr float kRingRadius = 10.0f;
constexpr float kPieRadius = 7.0f;
constexpr float kDotStart = 26.0f;
constexpr float kDotStep = 52.0f;
constexpr float kDotSide = 2.0f;

float round_half_away(float v) { return std::round(v); }

ImVec2 gauge_point(float cx, float cy, float radius, int i) {
  const float angle = (-90.0f + 360.0f * static_cast<float>(i) / kGaugeSteps) * static_cast<float>(M_PI) / 180.0f;
  return ImVec2(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
}

// A zone that only senses hovering; the card shows while it is hovered.
Response hover_zone(const char* name, const ImRect& rect) {
  const ImGuiID id = ImGui::GetID(name);
  ImGui::ItemAdd(rect, id);
  Response response;
  response.id = id;
  response.rect = rect;
  response.hovered = ImGui::ItemHoverable(rect, id);
  return response;
}

void paint_text(ImDrawList& list, ImFont* font, float size, ImVec2 at, Colour colour, std::string_view text) {
  paint_font_text(list, font, size, at, colour, text);
}

ImVec2 measure(ImFont* font, float size, std::string_view text) {
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void show_card_title(std::string_view title, float width) {
  StyledText text{std::string(title), kCardTitleSize, bold_family(), theme().default_text};
  show_label(text, width);
  ImGui::Dummy(ImVec2(0, 4.0f));
}

const SweepSchedule& feed_schedule(const App& app, std::string_view feed_name) {
  static const SweepSchedule none;
  const auto it = app.feed_schedules.find(feed_name);
  return it == app.feed_schedules.end() ? none : it->second;
}

void show_hourly_feeds_card(const App& app, float width) {
  show_card_title("HOURLY FEEDS", width);
  const std::pair<const char*, std::string> lines[] = {
      {"Militia occupancy", hourly_feed_text(feed_stamp(app, "fw_systems"), feed_schedule(app, "fw_systems"))},
      {"Gate traffic", hourly_feed_text(feed_stamp(app, "system_jumps"), feed_schedule(app, "system_jumps"))},
      {"System kills", hourly_feed_text(app.kills_status, app.kills_schedule)},
  };
  for (const auto& [label, stamp] : lines) show_label(tip_text_owned(std::string(label) + ": " + stamp), width);
  if (const std::string note = hourly_feeds_note(app); !note.empty()) show_label(tip_text_owned(note), width);
}

// The choice comes last, so that the line that answers its press moves nothing
// above it (nor the button).
void show_deep_feed_card(App& app, std::uint64_t done, float width) {
  show_card_title("DEEP FEED", width);
  show_label(tip_text_owned("Last sweep: " + stamp_or_not_yet(app.prices_status)), width);
  show_label(tip_text_owned(hub_prices_line(app, done)), width);
  for (const std::string& note : price_round_notes(app)) show_label(tip_text_owned(note), width);
  if (!smaller_book_offered(app)) return;
  ImGui::Dummy(ImVec2(0, 4.0f));
  if (look_button("take_smaller_book", kTakeSmallerBook, ImVec2(180, 28), ButtonLook{.font_size = 12, .bold = true}))
    take_smaller_book(app, ImGui::GetTime());
  show_label(tip_text_owned(smaller_book_line(app)), width);
}

}  // namespace

std::string_view tab_subtitle(Tab tab) {
  switch (tab) {
    case Tab::Missions: return "Missions";
    case Tab::Mining: return "Mining";
    case Tab::Industry: return "Industry";
    case Tab::History: return "History";
    case Tab::Colonies: return "Colonies";
    case Tab::Journal: return "Personal Journal";
    case Tab::Main: return "Main";
    case Tab::Root: return "Root";
  }
  return "Main";
}

GaugeReading hourly_feeds_gauge(const App& app, double now) {
  double soonest = std::numeric_limits<double>::infinity();
  auto take = [&](double due) {
    if (!std::isnan(due)) soonest = std::min(soonest, due);
  };
  for (const char* feed : {"fw_systems", "system_jumps"}) {
    auto it = app.feed_due.find(std::string_view(feed));
    take(it == app.feed_due.end() ? 0.0 : it->second);
  }
  take(app.next_kills_sweep);
  const double wait = std::max(soonest - now, 0.0);
  const double arc = 1.0 - std::min(wait / kHourlyPeriod, 1.0);
  const std::size_t running = (app.kills_rx ? 1u : 0u) + app.feed_rx.size();
  const double fill = (3.0 - static_cast<double>(running)) / 3.0;
  return {static_cast<float>(arc), static_cast<float>(fill)};
}

// The types the running round covers (a retry asks only those that failed), else
// the whole priced set.
std::uint64_t price_round_total(const App& app) {
  return app.price_rx && app.price_round_size > 0 ? app.price_round_size : app.price_type_ids.size();
}

GaugeReading deep_feed_gauge(const App& app, double now, std::uint64_t done) {
  const double wait = std::max(app.next_price_sweep - now, 0.0);
  const double arc = 1.0 - std::min(wait / kPriceSweepPeriod, 1.0);
  const std::uint64_t n = std::max<std::uint64_t>(price_round_total(app), 1);
  const double fill = static_cast<double>(std::min(done, n)) / static_cast<double>(n);
  return {static_cast<float>(arc), static_cast<float>(fill)};
}

int gauge_steps(float fraction) {
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  return static_cast<int>(std::lround(f * kGaugeSteps));
}

std::string reset_countdown(std::uint64_t secs) {
  char text[48];
  std::snprintf(text, sizeof text, "RESET IN %02llu:%02llu:%02llu", static_cast<unsigned long long>(secs / 3600),
                static_cast<unsigned long long>(secs / 60 % 60), static_cast<unsigned long long>(secs % 60));
  return text;
}

std::string stamp_or_not_yet(std::string_view stamp) { return stamp.empty() ? "not yet" : std::string(stamp); }

namespace {

// An instant that may lie on another day than today (UTC): its date too.
std::string day_and_time(double web_time) {
  return format_time_on_day_at(static_cast<std::uint64_t>(std::max(web_time, 0.0)),
                               static_cast<std::uint64_t>(std::max(web_now(), 0.0)));
}

std::string failed_and_retry(double failed_at, double retry_at) {
  std::string text = "failed at " + day_and_time(failed_at);
  if (retry_at > 0) text += ", retrying at " + day_and_time(retry_at);
  return text;
}

// A wait the client chose, or the API asked for: never a failure.
std::string waiting_until(WebWait wait, double ask_at) {
  return "waiting (" + std::string(wait_reason(wait)) + "), asking again at " + day_and_time(ask_at);
}

}  // namespace

std::string hourly_feed_text(std::string_view stamp, const SweepSchedule& schedule) {
  if (schedule.wait == WebWait::None && schedule.failures == 0) return stamp_or_not_yet(stamp);
  std::string text = schedule.wait != WebWait::None ? waiting_until(schedule.wait, schedule.retry_at)
                                                    : failed_and_retry(schedule.failed_at, schedule.retry_at);
  if (!stamp.empty()) text += " (last good " + std::string(stamp) + ")";
  return text;
}

std::string hourly_feeds_note(const App& app) {
  WebTls tls = app.kills_schedule.failures > 0 ? app.kills_schedule.tls : WebTls::None;
  for (const auto& [name, schedule] : app.feed_schedules)
    if (tls == WebTls::None && schedule.failures > 0) tls = schedule.tls;
  return std::string(tls_sentence(tls));
}

std::string_view feed_stamp(const App& app, std::string_view feed_name) {
  auto it = app.feed_status.find(feed_name);
  return it == app.feed_status.end() ? std::string_view() : std::string_view(it->second);
}

std::string price_round_text(const App& app, std::uint64_t done) {
  const PriceRoundReport& report = app.price_report;
  if (app.price_rx || report.state == PriceRoundState::None) {
    const std::uint64_t total = price_round_total(app);
    return std::to_string(std::min(done, total)) + " / " + std::to_string(total);
  }
  switch (report.state) {
    case PriceRoundState::AllPriced: return "all priced";
    case PriceRoundState::Partial:
      return std::to_string(report.priced) + " of " + std::to_string(report.total) + " priced, " +
             std::to_string(report.failed) + " failed";
    case PriceRoundState::Waiting: return waiting_until(report.wait, report.retry_at);
    case PriceRoundState::Standing:
      return "prices of " + day_and_time(report.stood_on) + ", not asked again until " + day_and_time(report.retry_at);
    case PriceRoundState::Failed:
    case PriceRoundState::None: break;
  }
  return failed_and_retry(report.failed_at, report.retry_at);
}

std::vector<std::string> price_round_notes(const App& app) {
  std::vector<std::string> notes;
  const PriceRoundReport& report = app.price_report;
  if (app.price_rx) return notes;
  if (report.tls != WebTls::None) notes.emplace_back(tls_sentence(report.tls));
  constexpr std::string_view kept = " The prices held stay as they were.";
  if (report.book_not_whole) notes.push_back(book_not_whole_sentence(report.named_too_few) + std::string(kept));
  if (report.book_changed != BookChange::None)
    notes.push_back(book_change_sentence(report.book_changed, report.named_pages, report.missing_page) +
                    std::string(kept));
  if (report.short_book)
    notes.push_back(short_book_sentence(*report.short_book, trade_hub(app.market_hub).region_name));
  if (report.skipped_orders > 0)
    notes.push_back("Orders left out as no price (not above zero, or an impossible item or quantity): " +
                    std::to_string(report.skipped_orders) + ".");
  return notes;
}

std::string smaller_book_line(const App& app) {
  const std::string hub(trade_hub(app.market_hub).hub_name);
  if (!app.price_report.book_taken)
    return hub + " is then priced from the market as it now answers: types with no sell order in it lose their price.";
  return "Taken: " + hub + " is priced from the market as it answers at " + day_and_time(app.price_report.retry_at) +
         "; types with no sell order in it lose their price.";
}

std::string hub_prices_line(const App& app, std::uint64_t done) {
  return std::string(trade_hub(app.market_hub).hub_name) + " prices: " + price_round_text(app, done);
}

void paint_feed_gauge(ImDrawList& list, float cx, float cy, float arc, float fill, Colour ring, Colour colour) {
  list.AddCircle(ImVec2(cx, cy), kRingRadius, to_imu32(ring), 0, 1.5f);
  const int k = gauge_steps(fill);
  if (k > 0) {
    const auto channel = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.55)); };
    const ImU32 pie = to_imu32(from_premultiplied(channel(colour.r), channel(colour.g), channel(colour.b), 140));
    const ImVec2 uv = list._Data->TexUvWhitePixel;
    list.PrimReserve(k * 3, k + 2);
    const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    list.PrimWriteVtx(ImVec2(cx, cy), uv, pie);
    for (int i = 0; i <= k; ++i) list.PrimWriteVtx(gauge_point(cx, cy, kPieRadius, i), uv, pie);
    for (int i = 0; i < k; ++i) {
      list.PrimWriteIdx(base);
      list.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
      list.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
  }
  const int m = gauge_steps(arc);
  if (m > 0) {
    ImVec2 points[kGaugeSteps + 1];
    for (int i = 0; i <= m; ++i) points[i] = gauge_point(cx, cy, kRingRadius, i);
    list.AddPolyline(points, m + 1, to_imu32(colour), 0, 2.0f);
  }
}

int dot_grid_count(float from, float to) {
  int n = 0;
  while (from + kDotStart + kDotStep * static_cast<float>(n) < to) ++n;
  return n;
}

void paint_dot_grid(ImDrawList& list, const ImRect& c) {
  const int columns = dot_grid_count(c.Min.x, c.Max.x);
  const int rows = dot_grid_count(c.Min.y, c.Max.y);
  if (columns == 0 || rows == 0) return;
  const ImU32 colour = to_imu32(kDotColour);
  const ImVec2 uv = list._Data->TexUvWhitePixel;
  constexpr int kMaxSquaresPerBatch = 65532 / 4;  // 16-bit indices: one batch stays below the limit
  int written = 0;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      if (written % kMaxSquaresPerBatch == 0) {
        const int left = columns * rows - written;
        const int batch = std::min(left, kMaxSquaresPerBatch);
        list.PrimReserve(batch * 6, batch * 4);
      }
      const float x = c.Min.x + kDotStart + kDotStep * static_cast<float>(i);
      const float y = c.Min.y + kDotStart + kDotStep * static_cast<float>(j);
      list.PrimRectUV(ImVec2(x - kDotSide / 2, y - kDotSide / 2), ImVec2(x + kDotSide / 2, y + kDotSide / 2), uv, uv,
                      colour);
      ++written;
    }
  }
}

void show_header(App& app) {
  ImGuiWindow* surface = ImGui::GetCurrentWindow();
  ImDrawList& list = *surface->DrawList;
  const float x0 = surface->Pos.x, y0 = surface->Pos.y;
  const float x1 = x0 + surface->Size.x, y1 = y0 + surface->Size.y;
  const float mid_y = round_half_away(y0 + 25.0f);

  ImFont* header_font = font_for(bold_family(), kHeaderTextSize);
  const std::string_view subtitle = tab_subtitle(app.current_tab);
  const ImVec2 subtitle_size = measure(header_font, kHeaderTextSize, subtitle);
  paint_text(list, header_font, kHeaderTextSize, ImVec2(x0 + 10.0f, mid_y - subtitle_size.y * 0.5f), kSubtitleColour,
             subtitle);
  constexpr std::string_view title = "KORVA DB";
  const ImVec2 title_size = measure(header_font, kHeaderTextSize, title);
  paint_text(list, header_font, kHeaderTextSize,
             ImVec2(round_half_away((x0 + x1) * 0.5f) - title_size.x * 0.5f, mid_y - title_size.y * 0.5f),
             kHeaderTitleColour, title);

  const ClockText clock = read_clock();
  const std::string date = clock.date_yc + "  ";
  ImFont* mono = font_for(FontFamily::Monospace, kClockSize);
  const ImVec2 time_size = measure(mono, kClockSize, clock.time_utc);
  const ImVec2 date_size = measure(mono, kClockSize, date);
  const float ty = round_half_away(y0 + 25.0f - time_size.y * 0.5f);
  const float tx = x1 - 10.0f - time_size.x;
  const float dx = tx - date_size.x;
  paint_text(list, mono, kClockSize, ImVec2(tx, ty), kClockColour, clock.time_utc);
  paint_text(list, mono, kClockSize, ImVec2(dx, ty), kClockColour, date);
  show_tooltip(hover_zone("hdr_date", ImRect(dx, ty, dx + date_size.x, ty + date_size.y)),
               tip_text_owned(clock.date_ce));
  show_tooltip(hover_zone("hdr_time", ImRect(tx, ty, tx + time_size.x, ty + time_size.y)),
               tip_text_owned(reset_countdown(clock.secs_to_reset)));

  list.AddLine(ImVec2(x0 + 6.0f, y0 + 49.0f), ImVec2(x1 - 6.0f, y0 + 49.0f), to_imu32(kSeparatorColour), 1.0f);

  const double now = ImGui::GetTime();
  const GaugeReading hourly = hourly_feeds_gauge(app, now);
  paint_feed_gauge(list, x0 + 230.0f, y0 + 25.0f, hourly.arc, hourly.fill, kHourlyRing, kHourlyColour);
  show_tooltip_body(hover_zone("hdr_gauge_hourly", ImRect(x0 + 217, y0 + 12, x0 + 243, y0 + 38)),
                    [&](float width) { show_hourly_feeds_card(app, width); });
  const std::uint64_t done = app.price_progress ? app.price_progress->load(std::memory_order_relaxed) : 0;
  const GaugeReading deep = deep_feed_gauge(app, now, done);
  paint_feed_gauge(list, x0 + 258.0f, y0 + 25.0f, deep.arc, deep.fill, kDeepRing, kDeepColour);
  const Response deep_zone = hover_zone("hdr_gauge_deep", ImRect(x0 + 245, y0 + 12, x0 + 271, y0 + 38));
  const auto deep_card = [&](float width) { show_deep_feed_card(app, done, width); };
  if (smaller_book_offered(app)) {
    show_card_with_controls(deep_zone, deep_card);
  } else {
    show_tooltip_body(deep_zone, deep_card);
  }

  const ImRect c(x0 + 10.0f, y0 + 60.0f, x1 - 10.0f, y1 - 10.0f);
  if (app.current_tab != Tab::Main) {
    ImRect clip = c;
    clip.ClipWith(ImRect(list.GetClipRectMin(), list.GetClipRectMax()));
    list.PushClipRect(clip.Min, clip.Max);
    paint_dot_grid(list, c);
    list.PopClipRect();
  }
  ImGui::SetCursorScreenPos(c.Min);
  ImGui::BeginChild("##tab_content", c.GetSize(), false, ImGuiWindowFlags_NoBackground);
  show_current_tab(app);
  ImGui::EndChild();
}

}  // namespace korva
