/*
 * Picks the documentation place by trying fixed paths in order of preference; the first that is a
 * regular file wins, otherwise a release file name is returned.
 */
#include "viewer/more_info.h"

#include <system_error>

namespace velmora {

std::string moreInfoPlace(const std::filesystem::path& programFolder,
                          const DocumentPlaces& places) {
    const std::filesystem::path candidates[] = {
        programFolder / "README.md",
        programFolder / places.installedNotes / "README.md",
        programFolder / places.installedNotes / "README.md.gz",
        programFolder / places.sourceTree / "README.md",
        programFolder / places.manualPages / "man6" / "velmora.6",
        programFolder / places.manualPages / "man6" / "velmora.6.gz",
    };
    // With an empty folder the candidates would resolve against the working directory and could
    // match an unrelated README.md.
    if (!programFolder.empty()) {
        for (const auto& candidate : candidates) {
            // A failed lookup counts as not found instead of throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error))
                return candidate.lexically_normal().u8string();
        }
    }
    return "README.md in velmora-" + places.version + ".tar.gz";
}

}  // namespace velmora
