// Where the banner says to read more, over the layouts a copy of the program can be in.
#include "viewer/more_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// An installation's layout under one prefix, with the source tree beside it.
const DocumentPlaces kPlaces{"../share/doc/velmora", "../share/man", "../../source", "9.8.7"};

// A case's name also becomes part of its scratch folder's name and of the test's name, so it must
// be unique and hold only letters, digits or underscores.
struct Layout {
    const char* name;
    std::vector<const char*> files;  // relative to the folder that holds the prefix
    const char* expected;            // relative to that folder; empty for the fallback
};

// Where a case lists two documents, the expected one is the one that must win: the copy beside the
// program over the installed one, and the installed one over the source tree's.
const Layout kLayouts[] = {
    {"WindowsFolder",
     {"prefix/bin/README.md", "prefix/share/doc/velmora/README.md"},
     "prefix/bin/README.md"},
    {"Installed",
     {"prefix/share/doc/velmora/README.md", "source/README.md"},
     "prefix/share/doc/velmora/README.md"},
    {"DebianPackage",
     {"prefix/share/doc/velmora/README.md.gz", "source/README.md"},
     "prefix/share/doc/velmora/README.md.gz"},
    {"BuildInPlace", {"source/README.md", "prefix/share/man/man6/velmora.6"}, "source/README.md"},
    {"ManualPageAlone", {"prefix/share/man/man6/velmora.6"}, "prefix/share/man/man6/velmora.6"},
    {"CompressedManualPageAlone",
     {"prefix/share/man/man6/velmora.6.gz"},
     "prefix/share/man/man6/velmora.6.gz"},
    {"FolderNamedLikeTheReadme", {"prefix/bin/README.md/inside"}, ""},
    {"Nothing", {}, ""},
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class MoreInfoPlace : public ::testing::TestWithParam<Layout> {
  protected:
    void SetUp() override {
        // The case's name keeps layouts apart when tests run side by side in several processes.
        root_ = fs::temp_directory_path() /
                ("velmora_more_info_" + std::string(GetParam().name) + "_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        // An earlier run that ended before TearDown may have left files here, and a stray document
        // would change which one is found first.
        fs::remove_all(root_);
        // The program's folder has to exist even in the layouts that put no file in it.
        fs::create_directories(root_ / "prefix" / "bin");
        for (const char* file : GetParam().files) {
            // For "prefix/bin/README.md/inside" this makes README.md itself a folder, which must
            // not pass for a document.
            fs::create_directories((root_ / file).parent_path());
            std::ofstream(root_ / file) << "notes\n";
        }
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_P(MoreInfoPlace, NamesTheFirstDocumentThatExists) {
    // The places climb out of bin with "..", so the expected path is normalized too:
    // prefix/bin/../../source/README.md is to come out as source/README.md under the root.
    const std::string expected = *GetParam().expected
                                     ? (root_ / GetParam().expected).lexically_normal().u8string()
                                     : "README.md in velmora-9.8.7.tar.gz";
    EXPECT_EQ(moreInfoPlace(root_ / "prefix" / "bin", kPlaces), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MoreInfoPlace, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty path stands for a program folder that could not be found, so no relative place can be
// resolved from it.
TEST(MoreInfoPlaceUnknown, AProgramOfNoKnownFolderNamesTheSourceRelease) {
    EXPECT_EQ(moreInfoPlace({}, kPlaces), "README.md in velmora-9.8.7.tar.gz");
}

}  // namespace
}  // namespace velmora
