/*
 * Drives a running viewer through its X display and reads back what it wrote. One group of
 * functions finds the window by polling xdotool, sends keys to it and closes it. Another cuts the
 * captured output into lines and picks out triangle messages and frame reports, on which the
 * checks of order, frame contents and normal exit are built. The last two read a process's memory
 * and processor time from /proc. The window id found first is what the typing and closing calls
 * take, and no state is kept between calls.
 */
#include "tests/reliability/viewer_driver.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/e2e/harness/test_display.h"
#include "tests/reliability/key_model.h"

namespace velmora::testing {

namespace {

// Bounds each xdotool run by itself, apart from any deadline of the caller.
constexpr auto kXdotoolTimeout = std::chrono::seconds(20);

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Searches at least once, even with the deadline already past, and gives an empty string if no
// visible window turns up. The deadline is looked at only between searches, so a slow search can
// overrun it.
std::string findViewerWindow(const std::string& display, Clock::time_point deadline) {
    // The name is a regular expression to xdotool; the anchors keep out windows whose titles
    // merely contain this one.
    const std::string exactTitle = std::string("^") + kWindowTitle + "$";
    for (;;) {
        const std::string found =
            runToEnd({"xdotool", "search", "--onlyvisible", "--name", exactTitle},
                     {{"DISPLAY", display}}, kXdotoolTimeout);
        // xdotool prints one id per line, so with several matches the first is taken.
        if (!found.empty()) return found.substr(0, found.find('\n'));
        if (Clock::now() >= deadline) return "";
        // With no descriptors to watch, this is just a 50 ms pause between searches.
        poll(nullptr, 0, 50);
    }
}

// Focus and keys go in one xdotool command, so the keys follow only once the focus has moved. The
// names must be X key names, as keyName() gives them.
void typeKeys(const std::string& display, const std::string& window,
              const std::vector<std::string>& keyNames) {
    std::vector<std::string> command{"xdotool", "windowfocus", "--sync", window,
                                     "key",     "--delay",     "0"};
    command.insert(command.end(), keyNames.begin(), keyNames.end());
    ExitStatus status;
    runToEnd(command, {{"DISPLAY", display}}, kXdotoolTimeout, &status);
    if (!status.exited || status.code != 0) throw std::runtime_error("xdotool key failed");
}

// The window is the decimal id as text; std::stoul throws if it holds no number.
void closeWindow(const std::string& display, const std::string& window) {
    const e2e::TestDisplay x(display);
    if (!x.isOpen()) throw std::runtime_error("cannot open display " + display);
    e2e::ViewerWindow(x.get(), std::stoul(window)).closeLikeWindowManager();
}

// Letters and digits are their own X key names, but Esc, space and punctuation go by words. A
// character absent from the table is returned as itself, so new punctuation needs an entry here.
std::string keyName(unsigned char key) {
    static const std::map<unsigned char, std::string> kNamed{
        {kEscape, "Escape"}, {' ', "space"}, {',', "comma"},     {'.', "period"},
        {'-', "minus"},      {'/', "slash"}, {';', "semicolon"}, {'=', "equal"},
    };
    const auto named = kNamed.find(key);
    return named != kNamed.end() ? named->second : std::string(1, static_cast<char>(key));
}

// The views point into the given text, which must outlive them. A final newline adds no empty
// line, but blank lines inside are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return result;
}

std::optional<long> printedTriangleCount(std::string_view line) {
    constexpr std::string_view kPrefix = "Number of triangles: ";
    if (!startsWith(line, kPrefix)) return std::nullopt;
    return std::stol(std::string(line.substr(kPrefix.size())));
}

std::optional<FrameReport> frameReport(std::string_view line) {
    if (!startsWith(line, "frame ")) return std::nullopt;
    FrameReport report;
    // Room for the three letters that %3[a-z] may store, and the terminating null.
    char lighting[4] = {};
    const std::string text(line);
    if (std::sscanf(
            text.c_str(), "frame %lu: %zu vertices, %zu normals, lighting %3[a-z], %zu non-finite",
            &report.frame, &report.vertices, &report.normals, lighting, &report.nonFinite) != 5) {
        // A line that starts like a report but lacks any of its five values throws instead of
        // being skipped, so a damaged report can't pass unnoticed.
        throw std::runtime_error("unreadable probe line: " + text);
    }
    report.lighting = std::string_view(lighting) == "on";
    return report;
}

std::vector<long> printedTriangleCounts(std::string_view output) {
    std::vector<long> counts;
    for (std::string_view line : lines(output)) {
        if (auto count = printedTriangleCount(line)) counts.push_back(*count);
    }
    return counts;
}

std::vector<FrameReport> frameReports(std::string_view output) {
    std::vector<FrameReport> reports;
    for (std::string_view line : lines(output)) {
        if (auto report = frameReport(line)) reports.push_back(*report);
    }
    return reports;
}

// Searches from the end, so that repeated polling needn't parse every report. The match includes
// the newline before the report, hence at + 1; 0 means no frame yet.
unsigned long lastFrame(std::string_view output) {
    const std::size_t at = output.rfind("\nframe ");
    if (at == std::string_view::npos) return 0;
    return frameReport(output.substr(at + 1))->frame;
}

// Expected counts may be skipped, but not taken out of order: 200, 288 fits 200, 242, 288, while
// 288, 200 does not. The position stays on a match, so a count printed twice running fits one
// entry.
bool isOrderedPart(const std::vector<long>& printed, const std::vector<long>& expected) {
    std::size_t at = 0;
    for (long count : printed) {
        while (at < expected.size() && expected[at] != count)
            ++at;
        if (at == expected.size()) return false;
    }
    return true;
}

::testing::AssertionResult framesMatchMessages(std::string_view output) {
    // No frame can have -1 triangles, so a frame reported before any triangle message fails.
    long printed = -1;
    std::size_t frames = 0;
    for (std::string_view line : lines(output)) {
        if (auto count = printedTriangleCount(line)) printed = *count;
        const auto f = frameReport(line);
        if (!f) continue;
        ++frames;
        const std::size_t triangles = f->vertices / 3;
        // After a message of 200 triangles, a frame must have 600 vertices, with 600 normals when
        // lit and none when unlit.
        if (f->vertices % 3 != 0 || long(triangles) != printed ||
            f->normals != (f->lighting ? f->vertices : 0) || f->nonFinite != 0) {
            return ::testing::AssertionFailure()
                   << "frame " << f->frame << ": " << f->vertices << " vertices, " << f->normals
                   << " normals, lighting " << f->lighting << ", " << f->nonFinite
                   << " non-finite, after the message of " << printed << " triangles";
        }
    }
    if (frames == 0) return ::testing::AssertionFailure() << "no frame reported";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForFirstFrame(ChildProcess& viewer, const std::string& display,
                                             Clock::time_point deadline, std::string& window) {
    if (!viewer.waitForOutput([](auto& out) { return lastFrame(out) > 0; }, deadline)) {
        return ::testing::AssertionFailure() << "the viewer drew no frame\n" << viewer.errors();
    }
    window = findViewerWindow(display, deadline);
    if (window.empty()) return ::testing::AssertionFailure() << "no window titled " << kWindowTitle;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult endsNormally(ChildProcess& viewer, Clock::time_point deadline,
                                        bool withTeardownLast) {
    const std::optional<ExitStatus> status = viewer.waitForExit(deadline);
    if (!status) return ::testing::AssertionFailure() << "the viewer is still running";
    if (!status->exited || status->code != 0) {
        return ::testing::AssertionFailure()
               << "the viewer ended with " << describe(*status) << "\n"
               << viewer.errors();
    }
    constexpr std::string_view kTeardown = "\nDeallocating memory for patch\n";
    const std::string_view output = viewer.output();
    // The size is compared first because the subtraction is unsigned and would wrap on output
    // shorter than the teardown.
    if (withTeardownLast && (output.size() < kTeardown.size() ||
                             output.substr(output.size() - kTeardown.size()) != kTeardown)) {
        return ::testing::AssertionFailure()
               << "the teardown is not the last output:\n"
               << output.substr(output.size() - std::min<std::size_t>(output.size(), 200));
    }
    return ::testing::AssertionSuccess();
}

std::optional<long> residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The number follows the six characters of the label; std::stol skips the blanks before it
        // and stops at the unit. A process that is gone, or has no such line, gives no value.
        if (startsWith(line, "VmRSS:")) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return std::nullopt;
    // The fields after the command name, which is in parentheses and may hold spaces: state is
    // field 3, utime and stime fields 14 and 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Counting starts at 3 because the text now begins with the state field. If the line ends too
    // early, the failed read leaves the stream false and no value is returned.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stoull(field);
        if (number == 15) stime = std::stoull(field);
    }
    if (!fields) return std::nullopt;
    // Both times are in clock ticks: 150 user and 50 system ticks at 100 a second make 2.0
    // seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace velmora::testing
