// A JSON syntax check: one pass over the text with an explicit stack of the arrays and objects
// open, so that no input nests the program's own stack.
#include "output/json_text.h"

#include <vector>

namespace railcab::output {

namespace {

// Checks a text as JSON by moving one offset forward through it, building no values. The entry
// point skips white space, lets the value walker consume one value, and then requires that only
// white space is left. The walker keeps the open arrays and objects on its own stack and hands
// strings, numbers and words to small matchers. Each matcher advances the shared offset past what
// it accepts, or records a reason and returns false, which ends the scan. Offset and reason are
// not reset, so an object serves for one run, and the text must outlive it.
class Scanner {
public:
    Scanner(std::string_view text, size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

    std::string run() {
        skipSpace();
        if (!value()) return problem();
        skipSpace();
        if (at_ == text_.size()) return {};
        fail("more after the end of the data");
        return problem();
    }

private:
    // Returns false so that a caller can record a reason and give up in one statement. The first
    // reason stays, and only the pointer is kept, so pass string literals.
    bool fail(const char* why) {
        if (why_ == nullptr) why_ = why;
        return false;
    }
    // The offset counts from 0 and the message from 1: for "[1,]" the scan stops at offset 3 and
    // reports byte 4.
    std::string problem() const {
        return "at byte " + std::to_string(at_ + 1) + ": " + (why_ != nullptr ? why_ : "not JSON");
    }
    bool more() const { return at_ < text_.size(); }
    // The '\0' given at the end matches no token, so callers can compare without a bounds check. A
    // real NUL byte looks the same; only more() tells them apart.
    char peek() const { return more() ? text_[at_] : '\0'; }
    void skipSpace() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at_;
    }
    bool word(std::string_view w) {
        // substr stops at the end of the text, so a cut-off "tru" simply compares unequal.
        if (text_.substr(at_, w.size()) != w) return fail("a word that is not true, false or null");
        at_ += w.size();
        return true;
    }
    bool digits() {
        const size_t from = at_;
        while (more() && peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > from || fail("a number without its digits");
    }
    bool number() {
        if (peek() == '-') ++at_;
        // A leading zero ends the integer part. In "01" the number is just "0", and run() then
        // reports the "1" at byte 2.
        if (peek() == '0') {
            ++at_;
        } else if (!digits()) {
            return false;
        }
        if (peek() == '.') {
            ++at_;
            if (!digits()) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (!digits()) return false;
        }
        return true;
    }
    bool string() {
        ++at_;  // the opening quote
        while (more()) {
            // Unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) {
                --at_;  // named at the character itself
                return fail("a control character inside a string");
            }
            if (c != '\\') continue;
            const char e = peek();
            ++at_;
            if (e == 'u') {
                // The offset moves only after a digit passes, so a failure is reported at the
                // offending character.
                for (int i = 0; i < 4; ++i, ++at_) {
                    const char h = peek();
                    const bool hex =
                        (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
                    if (!hex) return fail("a \\u escape without four hex digits");
                }
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos || e == '\0') {
                return fail("an escape that JSON does not have");
            }
        }
        return fail("a string that does not end");
    }
    bool scalar() {
        switch (peek()) {
            case '"':
                return string();
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default:
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
                return fail(more() ? "no value here" : "the data ends where a value belongs");
        }
    }
    /// One value, its arrays and objects walked with a stack of what is open ('[' or '{').
    bool value() {
        std::vector<char> open;
        while (true) {
            skipSpace();
            if (peek() == '[' || peek() == '{') {
                // Tested before the push, so exactly maxDepth_ levels may be open; with 0, only
                // scalars pass.
                if (open.size() == maxDepth_) return fail("arrays and objects nested too deep");
                const char kind = text_[at_++];
                open.push_back(kind);
                skipSpace();
                if (peek() == (kind == '[' ? ']' : '}')) {
                    ++at_;
                    open.pop_back();
                } else {
                    if (kind == '{' && !key()) return false;
                    // The first element is still to be read, so the after-value loop is skipped.
                    // An empty container falls through to it as a finished value.
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: a comma and the next, or the end of what holds it.
            while (true) {
                if (open.empty()) return true;
                skipSpace();
                const char close = open.back() == '[' ? ']' : '}';
                if (peek() == ',') {
                    ++at_;
                    if (open.back() == '{' && !key()) return false;
                    // Back to the outer loop, which now demands a value; that is why "[1,]" fails.
                    break;
                }
                if (peek() != close)
                    return fail(open.back() == '[' ? "no ',' or ']' after a value in an array"
                                                   : "no ',' or '}' after a value in an object");
                ++at_;
                // The closed container is itself a finished value, so the loop looks at what
                // follows it in its parent.
                open.pop_back();
            }
        }
    }
    /// An object's key and its colon.
    bool key() {
        skipSpace();
        if (peek() != '"') return fail("an object's key that is not a string");
        if (!string()) return false;
        skipSpace();
        if (peek() != ':') return fail("no ':' after an object's key");
        ++at_;
        return true;
    }

    std::string_view text_;
    size_t maxDepth_;
    size_t at_ = 0;
    const char* why_ = nullptr;
};

}  // namespace

std::string jsonProblem(std::string_view text, size_t maxDepth) { return Scanner(text, maxDepth).run(); }

}  // namespace railcab::output
