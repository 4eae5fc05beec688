// What `railcab check` says about a scenario, in the compilers' shape: "file:line:col: error:
// what, and how to fix it", then the offending line of the file with a caret under the column;
// errors and warnings counted at the end.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/scenario.h"

namespace railcab::check {

enum class Severity { Error, Warning, Note };

/// One finding about a scenario, at its place in the file (line 0: the file as a whole).
struct Diagnostic {
    Severity severity = Severity::Error;
    sim::SourcePos where;
    std::string message;            ///< what is wrong, what follows from it, and how to fix it
    std::vector<Diagnostic> notes;  ///< shown right after it: the other places that explain it
};

/// The lines of a file's text, found once, for showing the line of each finding.
class SourceLines {
public:
    explicit SourceLines(std::string_view text);
    /// The text of line `n` (from 1) without its line break; empty beyond the file.
    std::string_view line(uint32_t n) const;

private:
    std::string_view text_;
    std::vector<size_t> starts_;
};

/// Prints one finding and its notes: the place and message, then the line with a caret.
void printDiagnostic(std::ostream& out, const std::string& path, const SourceLines& lines,
                     const Diagnostic& d);

/// "2 errors, 1 warning".
std::string countText(size_t errors, size_t warnings);

/// A position or speed in a finding, to a tenth: "1800.0".
std::string decimal(double v);
/// "1800.0 m".
std::string metres(double v);

/// Diagnostics in the order of the file, keeping their order within one place.
void sortByPlace(std::vector<Diagnostic>& diagnostics);

}  // namespace railcab::check
