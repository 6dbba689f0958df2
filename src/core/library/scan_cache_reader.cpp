/*
 * Parses the JSON text of a scan cache in one pass, without building a document tree, and returns
 * its entries only when the whole text is acceptable. A Parser walks the text with one cursor.
 * Members of the top object go to topMember, members of the entries object go to entry, and every
 * other value is still checked for syntax by scalarOrSkip. The version check, the folder check and
 * the entry map are collected as members arrive, so their order does not matter. run() checks them
 * together at the end and returns a default LoadedScanCache if any check fails. Malformed entries
 * are dropped and counted instead of failing the read.
 */
#include "library/scan_cache_reader.hpp"

#include "platform/text/unicode_text.hpp"

#include <cstring>
#include <optional>

namespace sorvin::ScanCacheReader {

namespace {

// The nesting limit, passed down as depth. object and array fail once it is exceeded, so very deep
// input ends the parse instead of deepening the recursion. The top object is depth 0, the entries
// object 1, each entry 2 and an entry's values 3.
constexpr int maxDepth = 512;

// Equal as text: the same characters, whichever of their canonically equivalent spellings.
bool sameText(const std::string& a, const std::string& b) {
    // Byte-equal strings need no normalization. Otherwise both are normalized and compared. If a
    // cannot be normalized, the two count as different even when b could be.
    if (a == b) return true;
    const auto composed = UnicodeText::nfc(a);
    return composed && composed == UnicodeText::nfc(b);
}

// One scalar JSON value, as far as the cache cares.
struct Scalar {
    // integer only for a number with no fraction or exponent that fits in int64. other covers
    // true, false, null, containers and every other number.
    enum class Kind { integer, text, other } kind = Kind::other;
    std::int64_t integer = 0;
    std::string text;
};

// A single-use recursive-descent reader over one text. Each method advances p_ past what it read
// and returns false at the first syntax error, which makes run() give up.
class Parser {
public:
    Parser(std::string_view text, const std::string& folder)
        : p_(text.data()), end_(text.data() + text.size()), folder_(folder) {}

    // The text must be exactly one object with nothing but white space after it. Trailing bytes
    // reject the whole cache.
    LoadedScanCache run() {
        LoadedScanCache loaded;
        skipSpace();
        if (!object(0, [&](std::string& key) { return topMember(key); })) return loaded;
        skipSpace();
        // Checked only after the full parse, so the members may come in any order. If version or
        // folder appears twice, the verdict of the last one stands.
        if (p_ != end_ || !versionOk_ || !folderOk_ || !entries_) return loaded;
        loaded.entries = std::move(*entries_);
        // False when any entry of the kept entries object was removed or refused.
        loaded.allEntriesKept = dropped_ == 0;
        return loaded;
    }

private:
    // --- structure of the cache

    bool topMember(const std::string& key) {
        // A repeated entries member starts the map and the drop count again, so only the last one
        // counts. An entries value that is not an object discards any earlier map, which makes
        // run() fail.
        if (key == "entries") {
            skipSpace();
            if (p_ != end_ && *p_ == '{') {
                entries_.emplace();
                dropped_ = 0;
                return object(1, [&](std::string& path) { return entry(std::move(path)); });
            }
            entries_.reset();
            return skipValue(1);
        }
        Scalar value;
        // Every other key, known or not, is read as a scalar; a container under an unknown key is
        // skipped but still syntax-checked. Example: a version written as 2.0 reads as other and
        // fails the version check.
        if (!scalarOrSkip(value, 1)) return false;
        if (key == "version")
            versionOk_ = value.kind == Scalar::Kind::integer && value.integer == ScanCacheFile::kVersion;
        if (key == "folder") folderOk_ = value.kind == Scalar::Kind::text && sameText(value.text, folder_);
        return true;
    }

    // Keeps the entry under path only if it is complete. A broken entry also erases any earlier
    // entry with the same path, so a duplicate key never leaves stale data behind.
    bool entry(std::string path) {
        skipSpace();
        if (p_ == end_ || *p_ != '{') {
            entries_->erase(path);
            ++dropped_;
            return skipValue(2);
        }
        ScanCacheEntry entry;
        // One bit per required field: size 1, mtime 2, orient 4, w 8, h 16, fmt 32. All six
        // together give 63. date has no bit because it is optional.
        unsigned present = 0;
        bool valid = true;
        const bool parsed = object(2, [&](std::string& field) {
            Scalar value;
            if (!scalarOrSkip(value, 3)) return false;
            const bool integer = value.kind == Scalar::Kind::integer;
            // A field with a non-integer value still counts as present but clears valid. The entry
            // is then refused instead of being treated as lacking that field.
            auto integerField = [&](std::int64_t& into, unsigned bit) {
                valid = valid && integer;
                into = value.integer;
                present |= bit;
            };
            // Unknown field names fall through every branch and are ignored.
            if (field == "size")
                integerField(entry.size, 1);
            else if (field == "mtime")
                integerField(entry.mtime, 2);
            else if (field == "orient")
                integerField(entry.orient, 4);
            else if (field == "w")
                integerField(entry.w, 8);
            else if (field == "h")
                integerField(entry.h, 16);
            else if (field == "fmt") {
                valid = valid && value.kind == Scalar::Kind::text;
                entry.fmt = std::move(value.text);
                present |= 32;
            } else if (field == "date") {
                // A missing date means none; one that is present must be an integer.
                valid = valid && integer;
                entry.date = value.integer;
            }
            return true;
        });
        if (!parsed) return false;
        // Example: an entry with size, mtime, w, h and fmt but no orient has present 1+2+8+16+32 =
        // 59, not 63, so it is refused. entry.isValid() then applies the entry type's own checks.
        if (valid && present == 63 && entry.isValid()) {
            // A later entry with the same path replaces the earlier one.
            entries_->insert_or_assign(std::move(path), std::move(entry));
        } else {
            entries_->erase(path);
            ++dropped_;
        }
        return true;
    }

    // --- JSON

    void skipSpace() {
        // Only the four white-space characters JSON allows are skipped.
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    bool consume(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // An object whose members go to `member(key)`, which must consume the value.
    template <typename Member>
    bool object(int depth, Member&& member) {
        // The depth check comes before the brace is consumed, so an object nested too deeply fails
        // without being read.
        if (depth > maxDepth || !consume('{')) return false;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            std::string key;
            skipSpace();
            // skipSpace comes first because string() expects the quote at p_. member() must leave
            // p_ after the value, or the separator check below fails.
            if (!string(key) || !consume(':') || !member(key)) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            // Only a comma or a closing brace may follow a member. A trailing comma fails at the
            // next key, because string() then finds no quote.
            if (*p_++ != ',') return false;
        }
    }

    bool array(int depth) {
        if (depth > maxDepth || !consume('[')) return false;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // Elements are one level deeper than the array, so a long chain of nested arrays also
            // reaches maxDepth.
            if (!skipValue(depth + 1)) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_++ != ',') return false;
        }
    }

    bool skipValue(int depth) {
        Scalar ignored;
        return scalarOrSkip(ignored, depth);
    }

    // A scalar value, or a container skipped over (the value then counts as "other").
    bool scalarOrSkip(Scalar& value, int depth) {
        skipSpace();
        if (p_ == end_) return false;
        // The kind is reset first, so only a string or an integer that fits can leave it as
        // anything but other.
        value.kind = Scalar::Kind::other;
        switch (*p_) {
        case '{':
            // Keys of a nested object are parsed and dropped; its values are skipped one level
            // deeper.
            return object(depth + 1, [&](std::string&) { return skipValue(depth + 1); });
        case '[':
            return array(depth + 1);
        case '"':
            value.kind = Scalar::Kind::text;
            return string(value.text);
        case 't':
            // Only the word's own bytes are compared. Input such as "trueX" fails afterwards at
            // the caller's separator check.
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            // Every other first byte goes to number(), which accepts only '-' or a digit there.
            return number(value);
        }
    }

    bool literal(const char* word) {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) return false;
        p_ += length;
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Follows JSON number syntax. A leading 0 stands alone, so for "01" it reads 0 and the caller
    // then fails on the "1".
    bool number(Scalar& value) {
        const char* start = p_;
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0')
            ++p_;
        else
            while (p_ != end_ && digit(*p_))
                ++p_;
        const char* integerEnd = p_;
        bool fractional = false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
            fractional = true;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
            fractional = true;
        }
        // Example: 1.0 and 1e2 are valid numbers, but they stay other and never become integers.
        if (fractional) return true; // a number, but not an integer
        // Accumulate as a negative number so that the minimum fits; anything beyond is no integer.
        std::int64_t magnitude = 0;
        // magnitude holds minus the digits read so far. Example: "-9223372036854775808" ends
        // exactly at INT64_MIN and is kept. "9223372036854775808" reaches the same value and is
        // turned away below.
        for (const char* d = start + (negative ? 1 : 0); d != integerEnd; ++d) {
            const int n = *d - '0';
            // C++ division truncates toward zero, which for this negative bound rounds up. The
            // test is therefore exactly "magnitude * 10 - n would pass INT64_MIN". A longer number
            // returns here with kind still other.
            if (magnitude < (INT64_MIN + n) / 10) return true;
            magnitude = magnitude * 10 - n;
        }
        if (!negative && magnitude == INT64_MIN) return true;
        value.kind = Scalar::Kind::integer;
        value.integer = negative ? magnitude : -magnitude;
        return true;
    }

    // Receives only scalar values up to 0x10FFFF, because string() never passes a surrogate here.
    // Example: U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) and then 0xA9 (0x80 | 0x29).
    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Exactly four hex digits, either case. p_ moves on even when a digit is bad, but that failure
    // ends the parse anyway.
    bool hex4(std::uint32_t& code) {
        if (end_ - p_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            code <<= 4;
            if (digit(c))
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // The length of the well-formed UTF-8 sequence at p_ (0 when it is not one).
    std::size_t utf8Length() const {
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        const std::ptrdiff_t left = end_ - p_;
        const unsigned char b0 = byte(0);
        // The bounds check comes before the read, so a sequence cut off at the end of the text is
        // rejected instead of being read past end_.
        auto continuation = [&](std::ptrdiff_t i) { return i < left && (byte(i) & 0xC0) == 0x80; };
        if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            if (!continuation(1) || !continuation(2)) return 0;
            if (b0 == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
            if (b0 == 0xED && byte(1) >= 0xA0) return 0; // surrogate
            return 3;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
            if (b0 == 0xF0 && byte(1) < 0x90) return 0;  // overlong
            if (b0 == 0xF4 && byte(1) >= 0x90) return 0; // beyond U+10FFFF
            return 4;
        }
        return 0;
    }

    // The result is always well-formed UTF-8. Raw non-ASCII bytes are validated, escapes are
    // re-encoded, and raw control bytes are refused as JSON requires.
    bool string(std::string& out) {
        if (p_ == end_ || *p_ != '"') return false;
        ++p_;
        // Cleared because the caller may reuse a string that already holds text.
        out.clear();
        for (;;) {
            // Copy the plain run up to the next quote, backslash, control or non-ASCII byte.
            const char* run = p_;
            while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            // Plain ASCII is appended in whole runs instead of byte by byte.
            out.append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const std::size_t length = utf8Length();
                if (length == 0) return false;
                out.append(p_, length);
                p_ += length;
                continue;
            }
            // An escape.
            ++p_;
            if (p_ == end_) return false;
            switch (*p_++) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t code = 0;
                if (!hex4(code)) return false;
                // A low surrogate is accepted only as the second half of a pair.
                if (code >= 0xDC00 && code <= 0xDFFF) return false; // a lone low surrogate
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                    p_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
    }

    const char* p_;
    const char* end_;
    // A reference: read() keeps the caller's string alive for the parser's whole life.
    const std::string& folder_;
    bool versionOk_ = false;
    bool folderOk_ = false;
    // Empty until an entries object is met, and emptied again when an entries value is not an
    // object. run() treats it still being empty as failure.
    std::optional<ScanCacheEntries> entries_;
    // Entries removed or refused within the current entries object.
    std::size_t dropped_ = 0;
};

} // namespace

// Builds a fresh Parser for each call, so no state carries over between reads.
LoadedScanCache read(std::string_view text, const std::string& folder) {
    return Parser(text, folder).run();
}

} // namespace sorvin::ScanCacheReader
