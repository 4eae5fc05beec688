// Strict TOML reading: every fault is one line with the file, line and column of the value at
// fault and what was expected there; values that fit are read as given.
#include <gtest/gtest.h>

#include <string>

#include "strict_toml/strict_toml.h"

namespace railcab::strict_toml {
namespace {

/// Parses `text` as f.toml, reads its top table as "[t]" with `read`, finishes it, and returns
/// the faults.
template <typename Read>
std::string faultsOf(const std::string& text, Read read) {
    // A text that does not parse never reaches `read`; its faults are returned at once. Otherwise
    // `finish` runs after `read` and reports the keys nobody asked for, so a case must ask for
    // every key in its text unless the unknown key is what it tests.
    Faults faults("f.toml");
    const auto doc = parse(text, "f.toml", faults);
    if (!doc) return faults.text();
    TableReader t(faults, *doc, "[t]");
    read(t);
    t.finish();
    return faults.text();
}

// `read` is a plain function pointer, so the lambdas in the table cannot capture anything; the
// bounds and units a case needs are written inside its lambda.
struct FaultCase {
    const char* name;
    const char* text;
    void (*read)(TableReader&);
    const char* faults;  // the whole fault text
};

// Columns count from 1: in `speed = "fast"` the value starts at column 9, hence 1:9. A length of 0
// given to `numbers` asks for no particular length, so `[1, true, 30]` is faulted for two entries
// only, while a length of 3 makes `[1, 2]` a fault of the array itself.
const FaultCase kFaultCases[] = {
    {"an unknown key lists the keys that were asked for", "speed = 1\nspeeed = 2\nname = \"x\"\n",
     [](TableReader& t) {
         // With both real keys asked for, only `speeed` is left over for `finish`. Its fault
         // stands at the key, 2:1, since the key and not its value is wrong. The known keys are
         // listed as name, speed although speed is asked for first.
         t.number("speed", true, 0, 400);
         t.string("name", false);
     },
     "f.toml:2:1: error: unknown key 'speeed' in [t] (known keys: name, speed)"},
    {"a required key that is absent is placed at its table", "[t]\nx = 1\n",
     [](TableReader& t) {
         // The inner reader writes to the same `Faults` as the outer one, so its fault shows up in
         // the compared text. It needs its own `finish`, as the outer reader only answers for the
         // key `t`. `x` is read to keep it from being reported as unknown.
         if (const toml::table* sub = subTable(t, "t")) {
             TableReader r(t.faults(), *sub, "[t]");
             r.integer("x", true, 0, 9);
             r.number("speed", true, 0, 400);
             r.finish();
         }
     },
     "f.toml:1:1: error: [t] needs the key 'speed'"},
    {"a number of the wrong type", "speed = \"fast\"\n",
     [](TableReader& t) { t.number("speed", true, 0, 400); },
     "f.toml:1:9: error: [t] speed must be a number, got a string"},
    {"a number out of range, with its unit", "speed = 400.5\n",
     [](TableReader& t) { t.number("speed", true, 0, 400, "km/h"); },
     "f.toml:1:9: error: [t] speed must be a number from 0 to 400 km/h, got 400.5"},
    {"a number that is no number at all", "speed = nan\n",
     [](TableReader& t) { t.number("speed", true, -1e7, 1e7); },
     "f.toml:1:9: error: [t] speed must be a number from -1e+07 to 1e+07, got nan"},
    {"an integer written with a fraction", "notches = 2.0\n",
     [](TableReader& t) { t.integer("notches", true, 1, 99); },
     "f.toml:1:11: error: [t] notches must be an integer, got a number with a fraction"},
    {"an integer out of range", "notches = 100\n", [](TableReader& t) { t.integer("notches", true, 1, 99); },
     "f.toml:1:11: error: [t] notches must be an integer from 1 to 99, got 100"},
    {"a string of the wrong type", "name = 5\n", [](TableReader& t) { t.string("name", true); },
     "f.toml:1:8: error: [t] name must be a string, got an integer"},
    {"a flag of the wrong type", "on = \"yes\"\n", [](TableReader& t) { t.boolean("on"); },
     "f.toml:1:6: error: [t] on must be true or false, got a string"},
    {"a date where a string belongs", "name = 1979-05-27\n", [](TableReader& t) { t.string("name", true); },
     "f.toml:1:8: error: [t] name must be a string, got a date or time"},
    {"an array where a number belongs", "speed = [1]\n",
     [](TableReader& t) { t.number("speed", true, 0, 9); },
     "f.toml:1:9: error: [t] speed must be a number, got an array"},
    {"a table where a flag belongs", "on = {}\n", [](TableReader& t) { t.boolean("on"); },
     "f.toml:1:6: error: [t] on must be true or false, got a table"},
    {"a number where an array of numbers belongs", "a = 1.5\n",
     [](TableReader& t) { t.numbers("a", true, 0, 0, 20, ""); },
     "f.toml:1:5: error: [t] a must be an array of numbers, got a number with a fraction"},
    {"an array of numbers of the wrong length says why that length", "a = [1, 2]\n",
     [](TableReader& t) { t.numbers("a", true, 3, 0, 20, "one per notch"); },
     "f.toml:1:5: error: [t] a must have 3 entries (one per notch), got 2"},
    {"every bad entry of an array is placed at the entry", "a = [1, true, 30]\n",
     [](TableReader& t) { t.numbers("a", true, 0, 0, 20, ""); },
     "f.toml:1:9: error: [t] a entries must be numbers, got true or false\n"
     "f.toml:1:15: error: [t] a entries must be from 0 to 20, got 30"},
    {"a value where a table belongs", "train = 1\n", [](TableReader& t) { subTable(t, "train"); },
     "f.toml:1:9: error: 'train' must be a table ([train]), got an integer"},
    {"a value where an array of tables belongs", "stop = 1\n",
     [](TableReader& t) { tableArray(t, "stop", "route.stop"); },
     "f.toml:1:8: error: 'stop' must be an array of tables ([[route.stop]]), got an integer"},
    {"an entry of an array of tables that is no table", "stop = [{}, 1]\n",
     [](TableReader& t) { tableArray(t, "stop", "route.stop"); },
     "f.toml:1:13: error: entries of [[route.stop]] must be tables, got an integer"},
    {"faults come in the order they were found", "b = \"x\"\na = \"y\"\n",
     [](TableReader& t) {
         t.integer("a", true, 0, 1);
         t.integer("b", true, 0, 1);
     },
     "f.toml:2:5: error: [t] a must be an integer, got a string\nf.toml:1:5: error: [t] b must be an "
     "integer, got a "
     "string"},
};

// The whole fault text is compared, so a second, unwanted fault fails a case just as a missing one
// does. A failing case does not stop the ones after it.
TEST(StrictToml, EachFaultNamesItsPlaceAndWhatWasExpected) {
    for (const FaultCase& c : kFaultCases)
        EXPECT_EQ(faultsOf(c.text, c.read), c.faults) << c.name << "\n" << c.text;
}

TEST(StrictToml, ValuesThatFitAreReadAsGiven) {
    Faults faults("f.toml");
    const auto doc = parse("speed = 80\nfall = 2.5\nnotches = 5\nname = \"A\"\non = false\na = [1, 2.5]\n",
                           "f.toml", faults);
    // `doc` is dereferenced below, so the test has to stop here if the text was refused.
    ASSERT_TRUE(doc.has_value()) << faults.text();
    TableReader t(faults, *doc, "[t]");
    EXPECT_EQ(t.number("speed", true, 0, 400), 80.0);  // an integer is a number too
    EXPECT_EQ(t.number("fall", true, 0, 400), 2.5);
    EXPECT_EQ(t.integer("notches", true, 1, 99), 5);
    EXPECT_EQ(t.string("name", true), "A");
    // An empty optional does not equal `false`, so this also proves that the flag was found. That
    // keeps a flag set to false apart from the absent flag `off` further down.
    EXPECT_EQ(t.boolean("on"), false);
    // The length asked for is exactly 2. The integer 1 and the fraction 2.5 may stand in one
    // array, and both come back as doubles.
    EXPECT_EQ(t.numbers("a", true, 2, 0, 20, "two"), (std::vector<double>{1.0, 2.5}));
    // An optional key that is absent is no fault and no value.
    EXPECT_FALSE(t.number("duration", false, 0, 9).has_value());
    EXPECT_FALSE(t.boolean("off").has_value());
    // Absent tables are told by a null pointer and by an empty list, and neither may leave a fault
    // behind; the check after `finish` covers that as well.
    EXPECT_EQ(subTable(t, "train"), nullptr);
    EXPECT_TRUE(tableArray(t, "stop", "stop").empty());
    // `finish` has to come after the last read and before the check, because it is the step that
    // would report a key not asked for.
    t.finish();
    EXPECT_FALSE(faults.any()) << faults.text();
}

TEST(StrictToml, TextThatIsNotTomlIsOneFaultOnOneLineWhereTheParserStopped) {
    // The parser quotes the line break it stopped at ("saw 't<newline>'"): shown escaped.
    const std::string text = faultsOf("on = t\nx = 1\n", [](TableReader&) {});
    // `rfind(prefix, 0)` looks at position 0 only, so the result is 0 just when the text starts
    // with the prefix. The parser's own wording after it is left open. Column 7 is the line break
    // right after the `t` in column 6.
    EXPECT_EQ(text.rfind("f.toml:1:7: error: not valid TOML: ", 0), 0u) << text;
    EXPECT_NE(text.find("'t\\x0a'"), std::string::npos) << text;
    // Several faults are joined by line breaks, so a text without one holds a single fault, and
    // the quoted line break was not copied raw.
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
}

TEST(StrictToml, NotesAreKeptApartFromFaults) {
    Faults faults("f.toml");
    const auto doc = parse("x = 1\n", "f.toml", faults);
    ASSERT_TRUE(doc.has_value());
    // `get("x")` cannot be null here because the text defines `x`. The note takes the place of the
    // value, column 5, not that of the key.
    faults.note(doc->get("x")->source(), "x may not be meant");
    EXPECT_FALSE(faults.any());
    EXPECT_EQ(faults.text(), "");
    ASSERT_EQ(faults.notes().size(), 1u);
    EXPECT_EQ(faults.notes()[0], "f.toml:1:5: note: x may not be meant");
}

/// The faults of `text` as a whole file, or "" when it reads.
std::string parseFaults(const std::string& text) {
    Faults faults("f.toml");
    const auto doc = parse(text, "f.toml", faults);
    // A refusal that left no fault would otherwise return "" and pass for a file that reads, so it
    // gets a text of its own.
    return doc ? faults.text() : faults.text() + (faults.any() ? "" : "(refused without a fault)");
}

// `between` goes in front of every part but the first: `parts("a", 3, ".")` gives "a.a.a", and a
// count of 0 gives an empty string.
std::string parts(const std::string& part, int count, const std::string& between) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i == 0 ? "" : between) + part;
    return s;
}

TEST(StrictToml, NestingTooDeepIsRefusedWhereItGoesTooDeepBeforeTheParserSeesIt) {
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
    };
    // The columns follow from the limit of 64 levels. In the dotted key, part n starts at column
    // 2n - 1, so part 65 is at 129; the header's bracket moves it to 130. An array of tables takes
    // a level itself, so its 64th name is already too deep. A key below a header adds to it: 60 +
    // 5 is 65. In `x = [[[`, `x` is one level and the 64th bracket, at column 68, is the 65th.
    const Case cases[] = {
        {"a dotted key of 40000 parts", "a" + parts(".a", 40000, "") + " = 1\n",
         "f.toml:1:129: error: the file nests too deep: tables and arrays more than 64 levels here, "
         "counting each part"},
        {"a table header of 50000 levels", "[" + parts("a", 50000, ".") + "]\n",
         "f.toml:1:130: error: the file nests too deep"},
        {"an array of tables below a deep header", "[[" + parts("\"q\"", 64, ".") + "]]\n",
         "f.toml:1:255: error: the file nests too deep"},
        {"a dotted key in a deep table",
         "[" + parts("t", 60, ".") + "]\nx = 1\n" + parts("k", 5, ".") + " = 2\n",
         "f.toml:3:9: error: the file nests too deep"},
        {"arrays in arrays", "x = " + std::string(300, '[') + std::string(300, ']') + "\n",
         "f.toml:1:68: error: the file nests too deep: tables and arrays more than 64 levels"},
        {"inline tables in inline tables",
         "x = " + parts("{ a = ", 70, "") + "1" + std::string(70, '}') + "\n", "f.toml:1:"},
    };
    for (const Case& c : cases) {
        const std::string faults = parseFaults(c.text);
        EXPECT_EQ(faults.rfind(c.fault, 0), 0u) << c.name << "\n" << faults;
        // The inline table case gives only the file and line as its expected start, so this search
        // is what ties it to the right fault.
        EXPECT_NE(faults.find("nests too deep"), std::string::npos) << c.name << "\n" << faults;
    }
}

TEST(StrictToml, BracketsDotsAndQuotesInStringsAndCommentsDoNotCountAsNesting) {
    // Each of the three runs, brackets, dotted parts and braces, is 200 long and would pass the
    // limit of 64 alone, so miscounting just one kind still fails.
    const std::string deepText = std::string(200, '[') + parts("a", 200, ".") + std::string(200, '{');
    // All these texts are valid TOML and must also get through the parser. Some put more after the
    // string to show that its end was found: if `"""a""""` were closed wrongly, the keys behind it
    // would be misread. The 63 part key below `[c]` makes exactly 64 levels, the deepest allowed,
    // and fails if the earlier headers were added up.
    const std::string texts[] = {
        "s = \"" + deepText + "\"\n",
        "s = '" + deepText + "'\n",
        "s = \"\"\"\n" + deepText + "\n\"\"\"\nt = 1\n",
        "s = '''\n" + deepText + "\n'''\n",
        "# " + deepText + "\nx = 1\n",
        "x = [1, 2] # " + deepText + "\n",
        "\"" + parts("a", 100, ".") + "\" = 1\n",                  // one quoted key part
        "s = \"a\\\"" + deepText + "\"\n",                         // an escaped quote does not end it
        "s = \"\"\"a\"\"\"\"\n" + parts("k", 60, ".") + " = 1\n",  // a quote before the closing three
        "[a]\n[b]\n[c]\n" + parts("k", 63, ".") + " = 1\n",        // each header starts from the top
        "x = [\n  [1], # " + deepText + "\n  [2],\n]\n",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(parseFaults(text), "") << text.substr(0, 80);
}

TEST(StrictToml, ControlCharactersInKeysAndStringsAreRefusedWithTheirPlace) {
    // `text` is a `std::string` because one case holds a raw zero byte, at which a C string would
    // end.
    struct Case {
        std::string text;
        const char* fault;
    };
    const Case cases[] = {
        {"name = \"a\\u001b[31mb\"\n",
         "f.toml:1:8: error: the text of 'name' holds the control character \\x1b (its 2nd character); a "
         "scenario's text may not hold control characters"},
        {"name = \"\\u0000\"\n", "f.toml:1:8: error: the text of 'name' holds the control character \\x00"},
        {"list = [\"ok\", \"\\u007f\"]\n",
         "f.toml:1:15: error: the text of 'list' holds the control character \\x7f"},
        {"name = \"\\u009b31m\"\n",
         "f.toml:1:8: error: the text of 'name' holds the control character \\xc2\\x9b"},
        {"[t]\n\"k\\u001b\" = 1\n", "f.toml:2:1: error: the key 'k\\x1b' holds the control character \\x1b"},
        {std::string("name = \"a\0\"\n", 12), "f.toml:1:10: error: not valid TOML: "},
    };
    for (const Case& c : cases) {
        const std::string faults = parseFaults(c.text);
        EXPECT_EQ(faults.rfind(c.fault, 0), 0u) << c.text << "\n" << faults;
        // The cast matters where `char` is signed: a byte from 0x80 up would be negative there and
        // pass for a control character below 0x20.
        for (const char ch : faults)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << "raw control in: " << faults;
    }
    // Prose may run over lines and hold tabs; one line of text may not.
    Faults faults("f.toml");
    const auto doc = parse("d = \"\"\"one\n\ttwo\"\"\"\n", "f.toml", faults);
    ASSERT_TRUE(doc.has_value()) << faults.text();
    TableReader t(faults, *doc, "[t]");
    // The same key is read twice on purpose: `text` accepts the line break and the tab, `string`
    // refuses the value at its first line break, the 4th character.
    EXPECT_EQ(t.text("d", true), "one\n\ttwo");
    EXPECT_FALSE(t.string("d", true).has_value());
    EXPECT_EQ(faults.text(), "f.toml:1:5: error: [t] d must be one line of text; its 4th character is \\x0a");
}

TEST(StrictToml, AFileLargerThanIsReadIsRefusedAtItsStart) {
    Faults faults("f.toml");
    // One byte over the limit. The text is a single comment, so its size is the only thing to
    // object to. The size in the message is rounded to whole MiB, which is why it equals the
    // limit.
    EXPECT_FALSE(checkShape(std::string(kMaxBytes + 1, '#'), faults));
    EXPECT_EQ(faults.text(), "f.toml:1:1: error: the file is 128 MiB; at most 128 MiB is read");
}

TEST(StrictToml, RowsOfPlainNumbersAreScannedAndEveryOtherFormIsLeftToTheParser) {
    // The key names the table, the key within it and the count of numbers each row must have.
    const RowsKey key{"route", "rows", 3};
    struct Case {
        const char* text;
        bool scanned;
    };
    // The forms marked false include valid TOML, such as `1_000`, `0x10` or a row split over two
    // lines, as well as text that is not TOML, such as `01`. 1e-400 is too small for a double, and
    // a 19 digit integer is left to the parser although it would fit 64 bits.
    const Case cases[] = {
        {"[route]\nrows = [[1, -2, +3], [0.5, 1e3, -0.0],]\n", true},
        {"[ route ]\nrows = [ # made by a script\r\n\t[1,2,3,] , # one\r\n\n]\r\n", true},
        {"[route]\nrows = []\n", true},
        {"[route]\nrows = [[1_000, 2, 3]]\n", false},
        {"[route]\nrows = [[0x10, 2, 3]]\n", false},
        {"[route]\nrows = [[01, 2, 3]]\n", false},
        {"[route]\nrows = [[inf, 2, 3]]\n", false},
        {"[route]\nrows = [[1, 2]]\n", false},
        {"[route]\nrows = [[1, 2, 3, 4]]\n", false},
        {"[route]\nrows = [[1, 2,\n 3]]\n", false},
        {"[route]\nrows = [[1, 2, \"3\"]]\n", false},
        {"[route]\nrows = [{a = 1}]\n", false},
        {"[route]\nrows = [[1e-400, 2, 3]]\n", false},
        {"[route]\nrows = [[1234567890123456789, 2, 3]]\n", false},
        {"[route]\nrows = [ # B\xc3\xa4hnhof\n[1, 2, 3]]\n", false},
        {"[route.x]\nrows = [[1, 2, 3]]\n", false},
        {"[route]\nx.rows = [[1, 2, 3]]\n", false},
        {"[route]\nother = [[1, 2, 3]]\n", false},
    };
    for (const Case& c : cases) {
        Faults faults("f.toml");
        std::optional<Rows> rows;
        const auto doc = parse(c.text, "f.toml", faults, &key, &rows);
        EXPECT_EQ(rows.has_value(), c.scanned) << c.text;
        // Nothing more is checked for a form left to the parser, since some of these texts are
        // refused by it and then have no document.
        if (!rows) continue;
        ASSERT_TRUE(doc.has_value()) << c.text << faults.text();
        // The parser saw an empty array in the rows' place.
        const toml::array* left = doc->at_path("route.rows").as_array();
        ASSERT_NE(left, nullptr) << c.text;
        EXPECT_TRUE(left->empty()) << c.text;
    }
}

TEST(StrictToml, ScannedRowsKeepTheirPlacesAndEverythingAfterThemKeepsItsPlace) {
    const RowsKey key{"route", "rows", 3};
    Faults faults("f.toml");
    std::optional<Rows> rows;
    const auto doc = parse("[route]\nrows = [\n  [1, -2, 3],\n\t[4.5, 5,6]] # end\nnext = 'x'\n", "f.toml",
                           faults, &key, &rows);
    ASSERT_TRUE(doc.has_value()) << faults.text();
    ASSERT_TRUE(rows.has_value());
    // A row's place is its opening bracket. The tab before the second row counts as one column,
    // which puts that bracket at column 2.
    ASSERT_EQ(rows->places.size(), 2u);
    EXPECT_EQ(rows->places[0].line, 3u);
    EXPECT_EQ(rows->places[0].column, 3u);
    EXPECT_EQ(rows->places[1].line, 4u);
    EXPECT_EQ(rows->places[1].column, 2u);
    // The cells of all rows lie in one flat list: with 3 to a row, `cells[3]` is the first number
    // of the second row and `cells[5]` its last.
    ASSERT_EQ(rows->cells.size(), 6u);
    EXPECT_TRUE(rows->cells[1].integer);
    EXPECT_EQ(rows->cells[1].whole, -2);
    // The column is that of the sign, not of the first digit: in `  [1, -2, 3]` the minus is the
    // 7th character.
    EXPECT_EQ(rows->cells[1].column, 7u);
    EXPECT_FALSE(rows->cells[3].integer);
    EXPECT_EQ(rows->cells[3].number, 4.5);
    EXPECT_EQ(rows->cells[5].column, 10u);
    const toml::node* next = doc->at_path("route.next").node();
    ASSERT_NE(next, nullptr);
    // `next` comes after the rows, so its place is right only if the lines taken out of the
    // parser's sight still count.
    EXPECT_EQ(next->source().begin.line, 5u);
    EXPECT_EQ(next->source().begin.column, 8u);
    // A fault on the rows' closing line is where the parser would have put it.
    Faults after("f.toml");
    // The same faulty text is parsed with and without the scan, and the two fault texts must be
    // equal, so scanning must not shift the place of the stray `x`.
    EXPECT_FALSE(parse("[route]\nrows = [\n [1, 2, 3]] x\n", "f.toml", after, &key, &rows).has_value());
    Faults whole("f.toml");
    EXPECT_FALSE(parse("[route]\nrows = [\n [1, 2, 3]] x\n", "f.toml", whole).has_value());
    EXPECT_EQ(after.text(), whole.text());
}

}  // namespace
}  // namespace railcab::strict_toml
