/*
 * Runs takeIconicOption on argument vectors built like main's and checks three results together:
 * the returned flag, the arguments left in order, and an argv that still starts with the program's
 * name and ends in a null pointer.
 */
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

struct IconicCase {
    std::vector<std::string> arguments;  // after the program's name
    bool iconic;
    std::vector<std::string> left;
};

void PrintTo(const IconicCase& c, std::ostream* out) {
    *out << "velmora";
    for (const std::string& argument : c.arguments)
        *out << ' ' << argument;
}

class TakeIconicOption : public ::testing::TestWithParam<IconicCase> {};

TEST_P(TakeIconicOption, TakesEveryIconicButTheValuesOfOtherOptions) {
    std::vector<std::string> text = {"velmora"};
    text.insert(text.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `text`, which must therefore neither grow nor be
    // reassigned while argv is in use.
    for (std::string& argument : text)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(text.size());

    EXPECT_EQ(takeIconicOption(argc, argv.data()), GetParam().iconic);

    // Uses argc as the call left it: for `-sync -iconic -gldebug` it must fall from 4 to 3, so
    // that argv[3] is the null checked below.
    std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
    EXPECT_EQ(left, GetParam().left);
    EXPECT_STREQ(argv[0], "velmora");
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
}

// In `-geometry -iconic -iconic` the first `-iconic` is the value of `-geometry` and stays; the
// second is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeIconicOption,
    ::testing::Values(IconicCase{{}, false, {}}, IconicCase{{"-iconic"}, true, {}},
                      IconicCase{{"-sync", "-iconic", "-gldebug"}, true, {"-sync", "-gldebug"}},
                      IconicCase{{"-iconic", "-iconic"}, true, {}},
                      IconicCase{{"-iconicx", "iconic"}, false, {"-iconicx", "iconic"}},
                      IconicCase{{"-display", "-iconic"}, false, {"-display", "-iconic"}},
                      IconicCase{
                          {"-geometry", "-iconic", "-iconic"}, true, {"-geometry", "-iconic"}},
                      IconicCase{{"-display", ":1", "-iconic"}, true, {"-display", ":1"}},
                      IconicCase{{"-iconic", "-display"}, true, {"-display"}}));

}  // namespace
}  // namespace velmora
