/*
 * Reads a recorded session back from text. Each line is parsed into a TJson tree by TJsonReader;
 * the first line then goes to ParseHeader, lines with a "clock" field become clock readings, and
 * the rest go to ParseTransfer, all filling one TSessionRecording. Reasons travel back as strings,
 * innermost first, and ParseSession puts the line number in front. The base64 and JsonQuote
 * helpers are what the recorder writes with, and the reader accepts only the whole numbers and
 * ASCII escapes they produce.
 */
#include "SessionFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Just enough JSON for our own lines: objects, arrays, strings, numbers, true/false/null.
struct TJson {
    enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool Flag = false;
    double Num = 0;
    std::string Text;
    std::vector<TJson> Items;
    std::map<std::string, TJson> Fields;

    // Null when absent; callers check Kind as well to tell a missing field from one of the wrong
    // kind.
    const TJson* Field(const char* name) const {
        auto it = Fields.find(name);
        return it == Fields.end() ? nullptr : &it->second;
    }
};

// Recursive-descent reader over one line: every read method advances the shared cursor Pos, and
// the first failure's reason with its column is kept in Why.
class TJsonReader {
public:
    // Only a reference is kept, so text must outlive the reader.
    explicit TJsonReader(const std::string& text) : S(text) {}

    bool ReadDocument(TJson& value, std::string& error) {
        // Only whitespace may follow the value; this lets the header's padding spaces through
        // while any other trailing text fails.
        if (!ReadValue(value, 0) || (SkipSpace(), Pos != S.size())) {
            // A failing value has set Why already; only trailing text leaves it empty and gets
            // this generic message.
            error = Why.empty() ? "unexpected text at column " + std::to_string(Pos + 1) : Why;
            return false;
        }
        return true;
    }

private:
    // The line's own value is depth 0 and each array or object adds one, so a value at depth 9 is
    // refused, bounding the recursion.
    static constexpr int MaxDepth = 8;

    void SkipSpace() {
        while (Pos < S.size() && (S[Pos] == ' ' || S[Pos] == '\t' || S[Pos] == '\r' || S[Pos] == '\n'))
            ++Pos;
    }
    bool Fail(const std::string& why) {
        // Only the first reason is kept, so when ReadString fails inside ReadObject its message
        // survives the outer "field name expected".
        if (Why.empty())
            Why = why + " at column " + std::to_string(Pos + 1);
        return false;
    }
    bool Word(const char* w) {
        size_t n = std::strlen(w);
        // compare clips at the line's end, so a cut word such as "tr" fails here too.
        if (S.compare(Pos, n, w) != 0)
            return Fail("unknown word");
        Pos += n;
        return true;
    }

    bool ReadValue(TJson& v, int depth) {
        if (depth > MaxDepth)
            return Fail("nested too deeply");
        SkipSpace();
        if (Pos >= S.size())
            return Fail("value missing");
        char c = S[Pos];
        if (c == '{')
            return ReadObject(v, depth);
        if (c == '[')
            return ReadArray(v, depth);
        if (c == '"') {
            v.Kind = TJson::String;
            return ReadString(v.Text);
        }
        // The first letter picks the word and Word demands the rest, so "tx" fails as unknown.
        if (c == 't' || c == 'f') {
            v.Kind = TJson::Bool;
            v.Flag = c == 't';
            return Word(v.Flag ? "true" : "false");
        }
        if (c == 'n') {
            v.Kind = TJson::Null;
            return Word("null");
        }
        return ReadNumber(v);
    }

    bool ReadNumber(TJson& v) {
        size_t start = Pos;
        if (Pos < S.size() && S[Pos] == '-')
            ++Pos;
        // Collects any character a JSON number may contain and leaves validation to strtoll.
        while (Pos < S.size() && (std::isdigit(static_cast<unsigned char>(S[Pos])) || S[Pos] == '.' ||
                                  S[Pos] == 'e' || S[Pos] == 'E' || S[Pos] == '+' || S[Pos] == '-'))
            ++Pos;
        std::string digits = S.substr(start, Pos - start);
        if (digits.empty() || digits == "-")
            return Fail("bad value");
        // Parsed by hand of the C locale's rules: our numbers are integers.
        char* end = nullptr;
        errno = 0;
        // strtoll stops at '.' or 'e', so "1.5" leaves end at ".5" and fails; errno catches values
        // beyond long long.
        long long whole = std::strtoll(digits.c_str(), &end, 10);
        if (errno || *end)
            return Fail("not a whole number");
        v.Kind = TJson::Number;
        // Stored as double; IntField range-checks before converting back.
        v.Num = double(whole);
        return true;
    }

    bool ReadString(std::string& out) {
        ++Pos;
        while (Pos < S.size() && S[Pos] != '"') {
            char c = S[Pos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the line's last character leaves the loop and is reported as an
            // unclosed string.
            if (Pos >= S.size())
                break;
            char e = S[Pos++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                if (Pos + 4 > S.size())
                    return Fail("cut escape");
                unsigned code = unsigned(std::strtoul(S.substr(Pos, 4).c_str(), nullptr, 16));
                Pos += 4;
                // Only what JsonQuote writes: control characters.
                if (code < 0x80)
                    out += char(code);
                else
                    return Fail("escape outside ASCII");
                break;
            }
            default:
                out += e;
                break;
            }
        }
        if (Pos >= S.size())
            return Fail("string not closed");
        ++Pos;
        return true;
    }

    bool ReadArray(TJson& v, int depth) {
        v.Kind = TJson::Array;
        ++Pos;
        SkipSpace();
        if (Pos < S.size() && S[Pos] == ']') {
            ++Pos;
            return true;
        }
        for (;;) {
            // Added first so the recursive read fills the item in place.
            v.Items.emplace_back();
            if (!ReadValue(v.Items.back(), depth + 1))
                return false;
            SkipSpace();
            if (Pos < S.size() && S[Pos] == ',') {
                ++Pos;
                continue;
            }
            if (Pos < S.size() && S[Pos] == ']') {
                ++Pos;
                return true;
            }
            return Fail("',' or ']' expected");
        }
    }

    bool ReadObject(TJson& v, int depth) {
        v.Kind = TJson::Object;
        ++Pos;
        SkipSpace();
        if (Pos < S.size() && S[Pos] == '}') {
            ++Pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            std::string name;
            if (Pos >= S.size() || S[Pos] != '"' || !ReadString(name))
                return Fail("field name expected");
            SkipSpace();
            if (Pos >= S.size() || S[Pos] != ':')
                return Fail("':' expected");
            ++Pos;
            // operator[] creates the field, then the value is read straight into it.
            if (!ReadValue(v.Fields[name], depth + 1))
                return false;
            SkipSpace();
            if (Pos < S.size() && S[Pos] == ',') {
                ++Pos;
                continue;
            }
            if (Pos < S.size() && S[Pos] == '}') {
                ++Pos;
                return true;
            }
            return Fail("',' or '}' expected");
        }
    }

    const std::string& S;
    size_t Pos = 0;
    std::string Why;
};

// The bounds keep the later narrowing casts in range; why names the field on failure.
bool IntField(const TJson& obj, const char* name, int64_t low, int64_t high, int64_t& out, std::string& why) {
    const TJson* f = obj.Field(name);
    if (!f || f->Kind != TJson::Number) {
        why = std::string("\"") + name + "\" missing or not a number";
        return false;
    }
    if (f->Num < double(low) || f->Num > double(high)) {
        why = std::string("\"") + name + "\" out of range";
        return false;
    }
    out = int64_t(f->Num);
    return true;
}

// Requires the format name and a version this program reads; program, date and serialMasked stay
// at defaults when missing or of another kind. A null identity leaves Identity empty, but an
// identity object must carry valid base64 bytes.
bool ParseHeader(const TJson& h, TSessionRecording& rec, std::string& why) {
    const TJson* format = h.Field("format");
    if (!format || format->Kind != TJson::String || format->Text != SessionFormat::Name) {
        why = "not a recorded session";
        return false;
    }
    int64_t version = 0;
    if (!IntField(h, "version", 1, 1 << 20, version, why))
        return false;
    // A file of version 2 read by version 1 is refused, both numbers in the message.
    if (version > SessionFormat::Version) {
        why = "recorded in format version " + std::to_string(version) +
              "; this program reads up to version " + std::to_string(SessionFormat::Version);
        return false;
    }
    rec.Version = int(version);
    if (const TJson* p = h.Field("program"); p && p->Kind == TJson::String)
        rec.Program = p->Text;
    if (const TJson* d = h.Field("date"); d && d->Kind == TJson::String)
        rec.Date = d->Text;
    if (const TJson* m = h.Field("serialMasked"); m && m->Kind == TJson::Bool)
        rec.SerialMasked = m->Flag;
    if (const TJson* id = h.Field("identity"); id && id->Kind == TJson::Object) {
        const TJson* bytes = id->Field("bytes");
        TByteVec raw;
        if (!bytes || bytes->Kind != TJson::String || !Base64Decode(bytes->Text, raw)) {
            why = "the identity record's bytes are damaged";
            return false;
        }
        rec.Identity = raw;
    }
    return true;
}

bool ParseTransfer(const TJson& line, TSessionRecording& rec, std::string& why) {
    TSessionTransfer t;
    int64_t n = 0, ms = 0, ep = 0, len = 0, result = 0;
    if (!IntField(line, "n", 1, INT32_MAX, n, why) || !IntField(line, "t", 0, INT64_MAX / 2, ms, why) ||
        !IntField(line, "ep", 0, 255, ep, why) || !IntField(line, "len", 0, INT32_MAX, len, why) ||
        !IntField(line, "result", INT32_MIN, INT32_MAX, result, why))
        return false;
    const TJson* dir = line.Field("dir");
    if (!dir || dir->Kind != TJson::String || (dir->Text != "out" && dir->Text != "in")) {
        why = "\"dir\" is \"out\" or \"in\"";
        return false;
    }
    // Transfers must run 1, 2, 3 in file order; clock lines do not count, so the tenth transfer
    // line carries n = 10.
    if (n != int64_t(rec.Transfers.size()) + 1) {
        why = "transfer " + std::to_string(n) + " out of order (expected " +
              std::to_string(rec.Transfers.size() + 1) + ")";
        return false;
    }
    const TJson* data = line.Field("data");
    if (!data || data->Kind != TJson::String || !Base64Decode(data->Text, t.Data)) {
        why = "\"data\" missing or damaged";
        return false;
    }
    t.Number = int(n);
    t.TimeMs = ms;
    t.Out = dir->Text == "out";
    t.Endpoint = int(ep);
    t.Length = int(len);
    t.Result = int(result);
    // What a transfer carries is bounded by its length: a write all of it, a read what came back.
    size_t expected = t.Out ? size_t(len) : size_t(std::max<int64_t>(0, std::min(result, len)));
    // A write of len 12 holds 12 bytes; a read offering 64 that got 20 holds 20; a read with a
    // negative result holds none.
    if (t.Data.size() != expected) {
        why = "transfer " + std::to_string(n) + " holds " + std::to_string(t.Data.size()) + " bytes, not " +
              std::to_string(expected);
        return false;
    }
    rec.Transfers.push_back(std::move(t));
    return true;
}

} // namespace

// rec is reset first, so after a failure it holds only what this call parsed before the bad line.
bool ParseSession(const std::string& text, TSessionRecording& rec, std::string& error) {
    rec = TSessionRecording();
    size_t at = 0;
    int lineNo = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        ++lineNo;
        // The final piece has no newline.
        if (end == std::string::npos) {
            // Flushed line by line: only the last line can be cut, when the program stopped
            // while writing it. What came before is whole.
            if (lineNo > 1) {
                rec.CutAtEnd = true;
                break;
            }
            // A lone header without a newline is still read whole.
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        // When end was text.size(), at passes the end and the loop stops.
        at = end + 1;
        TJson value;
        std::string why;
        TJsonReader reader(line);
        bool ok = reader.ReadDocument(value, why);
        if (ok && value.Kind != TJson::Object) {
            ok = false;
            why = "not an object";
        }
        if (ok) {
            if (lineNo == 1)
                ok = ParseHeader(value, rec, why);
            else if (const TJson* clock = value.Field("clock")) {
                // A clock value must fit in 32 bits.
                ok = clock->Kind == TJson::Number && clock->Num >= 0 && clock->Num <= double(UINT32_MAX);
                if (ok)
                    rec.ClockReadings.push_back(uint32_t(clock->Num));
                else
                    why = "\"clock\" is not a time stamp";
            } else
                ok = ParseTransfer(value, rec, why);
        }
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
    }
    if (lineNo == 0) {
        error = "the file is empty";
        return false;
    }
    return true;
}

bool ReadSessionFile(const std::string& path, TSessionRecording& recording, std::string& error) {
    // Binary mode keeps any '\r' before a newline, which SkipSpace accepts as space.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    // Parse errors name the line already; the path goes in front.
    if (!ParseSession(text.str(), recording, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {
const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Three bytes become four characters, a last group of one or two bytes padded with '='. Bytes 0x01
// 0x02 give v = 0x010200, sextets 0, 16, 8, so "AQI=".
std::string Base64Encode(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16;
        if (i + 1 < size)
            v |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < size)
            v |= data[i + 2];
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += i + 1 < size ? Alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < size ? Alphabet[v & 63] : '=';
    }
    return out;
}

bool Base64Decode(const std::string& text, TByteVec& out) {
    out.clear();
    // Only padded text is accepted, so the length must be a multiple of four.
    if (text.size() % 4)
        return false;
    auto value = [](char c) -> int {
        // strchr would find Alphabet's terminating zero for a NUL and return 64; checking c first
        // makes NUL invalid.
        const char* p = c ? std::strchr(Alphabet, c) : nullptr;
        return p ? int(p - Alphabet) : -1;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        // Counts trailing '=' in this group: 0, 1 or 2.
        int pad = (text[i + 3] == '=') + (text[i + 2] == '=');
        // Padding only closes the text, and never a third character alone.
        if (pad && (i + 4 != text.size() || (pad == 1 && text[i + 2] == '=')))
            return false;
        uint32_t v = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            int d = value(text[i + size_t(k)]);
            if (d < 0)
                return false;
            // Each character fills six bits from the top: k = 0 bits 18 to 23, k = 3 bits 0 to 5.
            v |= uint32_t(d) << (18 - 6 * k);
        }
        // A group with p padding characters yields 3 - p bytes.
        out.push_back(uint8_t(v >> 16));
        if (pad < 2)
            out.push_back(uint8_t(v >> 8));
        if (pad < 1)
            out.push_back(uint8_t(v));
    }
    return true;
}

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
