#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// Where this copy of the program finds its documents, each folder relative to the program's
// own, as the build and its installation lay them out.
struct DocumentPlaces {
    std::filesystem::path installedNotes;  // the README's folder in an installation
    std::filesystem::path manualPages;     // the folder of man6/ in an installation
    std::filesystem::path sourceTree;      // the source of a build run where it was built
    std::string version;
};

// What the banner names after "More info at ": the first README that exists beside the program
// (a Windows folder), where it is installed (compressed, as Debian ships it, or not), or in the
// source tree it was built from; else the installed manual page; else the README's place in the
// source release, so that it never names what is not there.
std::string moreInfoPlace(const std::filesystem::path& programFolder, const DocumentPlaces& places);

}  // namespace velmora
