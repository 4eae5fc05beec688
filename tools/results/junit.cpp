// JUnit XML of a batch of runs.
#include "results/junit.h"

#include <ostream>

namespace railcab::sim {

// Reads only the input, byte by byte, so the ampersand that opens each entity it writes is not
// escaped again. Both kinds of quote are covered too, which lets one function serve attributes and
// body text.
std::string xmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass the test for controls below 0x20; as unsigned they are 0x80 or more and are kept.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Of the controls XML 1.0 allows only tab, newline and carriage return.
                out += u < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
        }
    }
    return out;
}

void writeJunit(const std::vector<JunitCase>& cases, std::ostream& out) {
    size_t failures = 0;
    size_t errors = 0;
    double seconds = 0.0;
    for (const JunitCase& c : cases) {
        // A case counts once: as an error if it has one, otherwise as a single failure, so three
        // unmet expectations in one case still add 1.
        failures += c.error.empty() && !c.failures.empty() ? 1u : 0u;
        errors += c.error.empty() ? 0u : 1u;
        seconds += c.seconds;
    }
    const std::string counts = "tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                               "\" time=\"" + fixed(seconds, 3) + "\"";
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<testsuites name=\"railcab sim\" " << counts << ">\n";
    out << "  <testsuite name=\"railcab sim\" " << counts << " skipped=\"0\">\n";
    for (const JunitCase& c : cases) {
        out << "    <testcase name=\"" << xmlEscape(c.name) << "\" classname=\"" << xmlEscape(c.className)
            << "\" time=\"" << fixed(c.seconds, 3) << "\">\n";
        // For an error of one line find gives npos, and substr then takes the whole text as the
        // message.
        if (!c.error.empty()) {
            // An attribute holds one line (a parser folds the others into it); all go in the body.
            out << "      <error type=\"could not run\" message=\""
                << xmlEscape(c.error.substr(0, c.error.find('\n'))) << "\">" << xmlEscape(c.error)
                << "</error>\n";
        }
        // f.met is not looked at, so the caller has to put only unmet expectations in failures.
        // Each gets its own element, so there can be more elements than the failures count in the
        // header.
        for (const Expectation& f : c.failures) {
            const std::string line = f.name + ": " + f.text;
            out << "      <failure type=\"" << xmlEscape(f.name) << "\" message=\"" << xmlEscape(line)
                << "\">" << xmlEscape("expectation failed: " + line) << "</failure>\n";
        }
        if (!c.output.empty()) out << "      <system-out>" << xmlEscape(c.output) << "</system-out>\n";
        if (!c.faults.empty()) out << "      <system-err>" << xmlEscape(c.faults) << "</system-err>\n";
        out << "    </testcase>\n";
    }
    out << "  </testsuite>\n</testsuites>\n";
}

}  // namespace railcab::sim
