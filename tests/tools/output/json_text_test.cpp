// The JSON check takes what JSON.parse takes and names where the rest goes wrong, in one pass
// whatever the nesting.
#include "output/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace railcab::output {
namespace {

// Positions count bytes from 1, and data that ends too early is reported one past its last byte:
// "-" fails at byte 2 and the empty text at byte 1. The 300 open brackets fail at byte 257, so the
// default limit allows 256 levels.
TEST(JsonText, TakesJsonAndNamesWhereTheRestGoesWrong) {
    struct Case {
        std::string text;
        std::string problem;  ///< empty: it is JSON
    };
    // The raw strings hand their backslashes to the check as they stand, while the plain literal
    // with \t holds a real tab, which JSON does not allow inside a string.
    const Case cases[] = {
        {R"({"a":[1,-2.5e+3,0,true,false,null,"x\u00e9\n"],"b":{}})", ""},
        {" [ ] ", ""},
        {R"("\"")", ""},
        {"", "at byte 1: the data ends where a value belongs"},
        {"[1,]", "at byte 4: no value here"},
        {"[1 2]", "at byte 4: no ',' or ']' after a value in an array"},
        {R"({"a" 1})", "at byte 6: no ':' after an object's key"},
        {"{1:2}", "at byte 2: an object's key that is not a string"},
        {"01", "at byte 2: more after the end of the data"},
        {"[nul]", "at byte 2: a word that is not true, false or null"},
        {"\"abc", "at byte 5: a string that does not end"},
        {"\"a\tb\"", "at byte 3: a control character inside a string"},
        {R"("\x")", "at byte 4: an escape that JSON does not have"},
        {R"("\u12g4")", R"(at byte 6: a \u escape without four hex digits)"},
        {"-", "at byte 2: a number without its digits"},
        {"1.", "at byte 3: a number without its digits"},
        {"NaN", "at byte 1: no value here"},
        {std::string(300, '['), "at byte 257: arrays and objects nested too deep"},
    };
    // The text is cut to 40 characters in a failure message because one case is 300 brackets long.
    for (const Case& c : cases)
        EXPECT_EQ(jsonProblem(c.text), c.problem) << c.text.substr(0, 40);
}

// The second argument raises the nesting limit to exactly the depth used, so the limit itself is
// still allowed. A check that called itself for each level would need 100000 stack frames here.
TEST(JsonText, DeepButAllowedNestingIsTakenWithoutRecursion) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(jsonProblem(deep, 100000), "");
}

}  // namespace
}  // namespace railcab::output
