// Findings printed as the compilers print them, with the line of the file and a caret.
#include "check/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "output/files.h"

namespace railcab::check {

namespace {

const char* severityName(Severity s) {
    switch (s) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            return "note";
    }
    return "error";
}

/// The text as one terminal line: control characters shown escaped, so a finding never moves the
/// cursor or colours the terminal; tabs stay, so that the caret lines up under a source line.
std::string printable(std::string_view text) { return output::printable(text, output::Tabs::Keep); }

/// The caret under column `column` (from 1, counted in characters as the reader counts them):
/// tabs stay tabs so that the caret lines up with the line above.
std::string caretUnder(std::string_view line, uint32_t column) {
    std::string pad;
    uint32_t at = 1;
    for (size_t i = 0; i < line.size() && at < column; ++i) {
        const auto u = static_cast<unsigned char>(line[i]);
        if ((u & 0xC0) == 0x80) continue;  // a continuation byte of the character before
        pad += line[i] == '\t' ? '\t' : ' ';
        ++at;
    }
    return pad + "^";
}

}  // namespace

SourceLines::SourceLines(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts_.push_back(i + 1);
    }
}

std::string_view SourceLines::line(uint32_t n) const {
    if (n == 0 || n > starts_.size()) return {};
    const size_t begin = starts_[n - 1];
    size_t end = n < starts_.size() ? starts_[n] - 1 : text_.size();
    if (end > begin && text_[end - 1] == '\r') --end;
    return text_.substr(begin, end - begin);
}

void printDiagnostic(std::ostream& out, const std::string& path, const SourceLines& lines,
                     const Diagnostic& d) {
    out << output::printable(path);
    if (d.where.line != 0) out << ':' << d.where.line << ':' << d.where.column;
    out << ": " << severityName(d.severity) << ": " << printable(d.message) << '\n';
    const std::string_view text = lines.line(d.where.line);
    if (d.where.line != 0 && !text.empty()) {
        char gutter[32];
        const int width = std::snprintf(gutter, sizeof gutter, "%5u | ", d.where.line);
        out << gutter << printable(text) << '\n';
        // The caret's line has the same gutter, blank, however many digits the line number has.
        out << std::string(static_cast<size_t>(width) - 2, ' ') << "| " << caretUnder(text, d.where.column)
            << '\n';
    }
    for (const Diagnostic& note : d.notes)
        printDiagnostic(out, path, lines, note);
}

std::string countText(size_t errors, size_t warnings) {
    return std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
           (warnings == 1 ? " warning" : " warnings");
}

std::string decimal(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string metres(double v) { return decimal(v) + " m"; }

void sortByPlace(std::vector<Diagnostic>& diagnostics) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
        if (a.where.line != b.where.line) return a.where.line < b.where.line;
        return a.where.column < b.where.column;
    });
}

}  // namespace railcab::check
