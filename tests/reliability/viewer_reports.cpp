/*
 * Turns the viewer's console text and the kernel's /proc files into figures that tests can assert
 * on. Probe lines are parsed in frameReport alone, and frameReports, lastFrame and
 * framesMatchMessages build on it, so an unreadable probe line throws through each of them.
 * typeAndAwaitFrame moves the key model forward first, then types the keys and searches only the
 * output that follows for a frame matching the model. The process readers open their /proc file
 * anew on each call and keep no state.
 */
#include "tests/reliability/viewer_reports.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/console.h"

namespace velmora::testing {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// A figure in kilobytes from /proc/<pid>/status, by its field's name with the colon; nullopt
// once the process is gone.
std::optional<long> statusKilobytes(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // For "VmRSS:    5120 kB" stol gets "    5120 kB", skips the blanks and stops at the unit,
        // giving 5120. A status without the field, as a zombie has, falls through to nullopt.
        if (startsWith(line, field)) return std::stol(line.substr(field.size()));
    }
    return std::nullopt;
}

}  // namespace

e2e::ViewerLaunch withFrameProbe(std::chrono::milliseconds timeout) {
    e2e::ViewerLaunch launch;
    launch.preload = {VELMORA_FRAME_PROBE_PRELOAD};
    launch.timeout = timeout;
    return launch;
}

std::optional<FrameReport> frameReport(std::string_view line) {
    if (!startsWith(line, "frame ")) return std::nullopt;
    FrameReport report;
    char lighting[4] = {};
    // sscanf needs a terminating null, which a view into the output does not have.
    const std::string text(line);
    // The width 3 leaves room in the four-byte `lighting` for "off" and its null. All five
    // conversions must succeed.
    if (std::sscanf(
            text.c_str(), "frame %lu: %zu vertices, %zu normals, lighting %3[a-z], %zu non-finite",
            &report.frame, &report.vertices, &report.normals, lighting, &report.nonFinite) != 5) {
        throw std::runtime_error("unreadable probe line: " + text);
    }
    report.lighting = std::string_view(lighting) == "on";
    return report;
}

std::vector<FrameReport> frameReports(std::string_view output) {
    std::vector<FrameReport> reports;
    for (std::string_view line : lines(output)) {
        if (auto report = frameReport(line)) reports.push_back(*report);
    }
    return reports;
}

unsigned long lastFrame(std::string_view output) {
    // The line feed in the pattern keeps "frame " inside a line from matching; at + 1 then steps
    // over it, so the parsed text starts with the prefix and the result holds a report.
    const std::size_t at = output.rfind("\nframe ");
    if (at == std::string_view::npos) return 0;
    return frameReport(output.substr(at + 1))->frame;
}

bool isOrderedPart(const std::vector<long>& printed, const std::vector<long>& expected) {
    std::size_t at = 0;
    for (long count : printed) {
        // `at` never moves back. Against {12, 27, 48}, {12, 48} stops at 0 and 2 and passes, while
        // {48, 12} runs off the end and fails. A match does not advance it, so a count printed
        // twice running may match one entry.
        while (at < expected.size() && expected[at] != count)
            ++at;
        if (at == expected.size()) return false;
    }
    return true;
}

::testing::AssertionResult framesMatchMessages(std::string_view output) {
    // No triangle count equals -1, so a frame reported before any message fails.
    long printed = -1;
    std::size_t frames = 0;
    for (std::string_view line : lines(output)) {
        if (auto count = printedTriangleCount(line)) printed = *count;
        const auto f = frameReport(line);
        if (!f) continue;
        ++frames;
        const std::size_t triangles = f->vertices / 3;
        // 36 vertices make 12 triangles and need 36 normals when lit, 0 when not. The remainder is
        // tested because 37 would also divide to 12.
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

::testing::AssertionResult typeAndAwaitFrame(e2e::RunningViewer& viewer, std::string_view keys,
                                             ExpectedViewer& expected, Clock::time_point deadline) {
    for (unsigned char key : keys) {
        expected.press(key);
    }
    ChildProcess& process = viewer.process();
    // Taken before typing, so that a frame already reported with the same figures does not count
    // as the answer to these keys.
    const std::size_t from = process.output().size();
    const ::testing::AssertionResult typed = viewer.type(keys);
    if (!typed) return typed;
    const std::size_t triangles = std::size_t(expected.triangles());
    const std::size_t normals = expected.lighting ? 3 * triangles : 0;
    auto shown = [&](const std::string& out) {
        for (const FrameReport& f : frameReports(std::string_view(out).substr(from))) {
            if (f.vertices == 3 * triangles && f.normals == normals) return true;
        }
        return false;
    };
    if (process.waitForOutput(shown, deadline)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no frame with " << triangles << " triangles and " << normals << " normals\n"
           << process.errors();
}

std::optional<long> residentKilobytes(pid_t pid) {
    return statusKilobytes(pid, "VmRSS:");
}

std::optional<long> addressSpaceKilobytes(pid_t pid) {
    return statusKilobytes(pid, "VmSize:");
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
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stoull(field);
        if (number == 15) stime = std::stoull(field);
    }
    // A line that ends before field 15 leaves the stream failed. Otherwise the sum is in clock
    // ticks: at 100 a second, 250 ticks give 2.5.
    if (!fields) return std::nullopt;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace velmora::testing
