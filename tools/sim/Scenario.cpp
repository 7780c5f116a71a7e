/*
 * Turns the text of a scenario file into the rules and echo switches of a TScenario. Parse takes
 * one line at a time: Tokenize splits it, a TLineParser hands out the tokens from left to right,
 * and ParseActions fills the rule, passing reply, stream and hostile options to their own parsers.
 * Each of those stops at the first word it does not know and leaves it to its caller. Problems are
 * thrown as TLineError from any depth, and Parse adds the file name and line number, so one bad
 * line fails the whole scenario.
 */
#include "Scenario.h"

#include "text/Encoding.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tradeshell::sim {
namespace {

// The Quoted flag keeps text apart from keywords: a quoted "close" is not taken for the action,
// and a quoted token may be empty.
struct TToken {
    std::string Text; // quoted tokens: wire bytes (GB18030 text plus escaped bytes)
    bool Quoted = false;
};

// Thrown inside the parser; becomes a TScenarioError carrying file and line.
struct TLineError {
    std::string Reason;
};

// Returns -1 for anything but a hexadecimal digit. Callers test both digits before combining them.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A # outside quotes ends the line even directly after a word, and an opening quote ends a word
// too, so body"abc" gives two tokens. A blank or comment line gives none.
std::vector<TToken> Tokenize(std::string_view line)
{
    std::vector<TToken> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            TToken token{"", true};
            std::string literal; // UTF-8 run, converted to GB18030 as a whole
            // Text is collected first because a UTF-8 character may span several bytes and cannot
            // be converted byte by byte. Bytes from \0 and \x must skip the conversion, so the
            // text before them is flushed first to keep the order.
            auto flush = [&] {
                token.Text += Utf8ToGb18030(literal);
                literal.clear();
            };
            for (++i;; ++i) {
                if (i >= line.size()) throw TLineError{"text without its closing \""};
                c = line[i];
                if (c == '"') break;
                if (c != '\\') {
                    literal += c;
                    continue;
                }
                // A backslash as the last character of the line has nothing to escape and counts
                // as unclosed text.
                if (++i >= line.size()) throw TLineError{"text without its closing \""};
                switch (line[i]) {
                case '\\': literal += '\\'; break;
                case '"': literal += '"'; break;
                case 'n': literal += '\n'; break;
                case 'r': literal += '\r'; break;
                case 't': literal += '\t'; break;
                // Takes no further digits: \012 is a zero byte followed by the text 12.
                case '0': flush(); token.Text += '\0'; break;
                case 'x': {
                    // Both digits are checked against the line's end before they are read. \x4A
                    // becomes 4 * 16 + 10 = 74, and the two digits are skipped here while the loop
                    // steps over the x.
                    int hi = i + 1 < line.size() ? HexValue(line[i + 1]) : -1;
                    int lo = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
                    if (hi < 0 || lo < 0) throw TLineError{"\\x needs two hexadecimal digits"};
                    flush();
                    token.Text += char(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default: throw TLineError{std::string("unknown escape \\") + line[i]};
                }
            }
            // Converts what is left after the last raw byte; then the closing quote is stepped
            // over, or it would open a new text.
            flush();
            ++i;
            tokens.push_back(std::move(token));
        } else {
            size_t start = i;
            // The first character is known to be no separator, so this takes at least one
            // character and the outer loop advances.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
                   line[i] != '#')
                ++i;
            tokens.push_back({std::string(line.substr(start, i - start)), false});
        }
    }
    return tokens;
}

// Looks at the first character alone, so that callers can tell an optional number from the next
// keyword. 12abc passes here and is refused by Number; -1 and .5 do not count as numbers.
bool LooksNumeric(const TToken& token)
{
    return !token.Quoted && !token.Text.empty() && token.Text[0] >= '0' && token.Text[0] <= '9';
}

// Reads one line's tokens from left to right.
class TLineParser {
public:
    explicit TLineParser(std::vector<TToken> tokens) : m_tokens(std::move(tokens)) {}

    bool AtEnd() const { return m_next >= m_tokens.size(); }
    // The pointer leads into the parser's own tokens, which do not change after construction. It
    // is null at the end of the line.
    const TToken* Peek() const { return AtEnd() ? nullptr : &m_tokens[m_next]; }
    bool PeekWord(std::string_view word) const
    {
        const TToken* t = Peek();
        return t && !t->Quoted && t->Text == word;
    }
    bool PeekNumber() const { return Peek() && LooksNumeric(*Peek()); }

    // Accepts digits as well as letters; return codes and hexadecimal bodies are read through it.
    std::string Word(const char* what)
    {
        if (AtEnd() || m_tokens[m_next].Quoted) throw TLineError{std::string("expected ") + what};
        return m_tokens[m_next++].Text;
    }
    std::string Quoted(const char* what)
    {
        if (AtEnd() || !m_tokens[m_next].Quoted) throw TLineError{std::string("expected ") + what + " in quotes"};
        return m_tokens[m_next++].Text;
    }
    // Decimal, or hexadecimal with 0x.
    uint64_t Number(const char* what, uint64_t max)
    {
        if (!PeekNumber()) throw TLineError{std::string("expected a number for ") + what};
        const std::string& text = m_tokens[m_next++].Text;
        // strtoull reports overflow through errno and does not clear it on success, so an older
        // error would otherwise be taken for this one.
        errno = 0;
        char* end = nullptr;
        // The base is chosen here instead of by strtoull, so 010 is ten and not octal eight. A
        // bare 0x is read as decimal, stops at the x and is refused.
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        unsigned long long value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
        if (errno || *end) throw TLineError{std::string("\"") + text + "\" is not a number (" + what + ")"};
        if (value > max)
            throw TLineError{std::string(what) + " " + text + " is too large (at most " + std::to_string(max) + ")"};
        return value;
    }
    double Decimal(const char* what)
    {
        if (!PeekNumber()) throw TLineError{std::string("expected a number for ") + what};
        const std::string& text = m_tokens[m_next++].Text;
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        // Overflow needs no errno here: strtod then returns infinity, which the finite check
        // refuses.
        if (*end || !std::isfinite(value) || value < 0)
            throw TLineError{std::string("\"") + text + "\" is not a number (" + what + ")"};
        return value;
    }
    // The limit makes the narrowing lossless.
    uint16_t ProtocolID() { return uint16_t(Number("the protocol id", 0xFFFF)); }

private:
    std::vector<TToken> m_tokens;
    size_t m_next = 0;
};

// Options may come in any order. Apart from the body, a repeated option replaces the earlier
// value.
void ParseReplyOptions(TLineParser& p, TReplyTemplate& reply)
{
    bool bodyGiven = false;
    // Shared by body, body-size and parts with a size, so any two of them on one answer clash,
    // whichever comes first.
    auto setBody = [&](std::string body) {
        if (bodyGiven) throw TLineError{"the answer's body is given twice"};
        bodyGiven = true;
        reply.Body = std::move(body);
    };
    for (;;) {
        if (p.PeekWord("body")) {
            p.Word("body");
            // Matches the bare word alone, so a body that is the quoted text "hex" still works.
            if (p.PeekWord("hex")) {
                p.Word("hex");
                std::string hex = p.Word("hexadecimal bytes after body hex");
                if (hex.size() % 2) throw TLineError{"body hex needs an even number of digits"};
                std::string bytes;
                for (size_t i = 0; i < hex.size(); i += 2) {
                    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
                    if (hi < 0 || lo < 0) throw TLineError{"body hex holds a character that is not hexadecimal"};
                    bytes += char(hi * 16 + lo);
                }
                setBody(std::move(bytes));
            } else {
                setBody(p.Quoted("the body text"));
            }
        } else if (p.PeekWord("body-size")) {
            p.Word("body-size");
            setBody(PatternBytes(size_t(p.Number("body-size", kMaxAnswerBytes))));
        } else if (p.PeekWord("parts")) {
            p.Word("parts");
            reply.Parts = uint32_t(p.Number("parts", 65535));
            // Zero must not get through: the size check at the end divides by the number of parts.
            if (reply.Parts == 0) throw TLineError{"an answer has at least one part"};
            if (p.PeekWord("of")) {
                p.Word("of");
                // With a size, parts also makes the body: parts 3 of 100 gives 300 bytes. Without
                // one, it just splits a body given elsewhere. The part size is 64 bits wide, so
                // the product cannot wrap before it is compared with the limit.
                uint64_t partSize = p.Number("the part size", kPacketMaxBody);
                if (p.PeekWord("bytes")) p.Word("bytes");
                if (partSize * reply.Parts > kMaxAnswerBytes) throw TLineError{"the answer is too large"};
                setBody(PatternBytes(size_t(partSize * reply.Parts)));
            }
        } else if (p.PeekWord("code")) {
            p.Word("code");
            // Kept as text, since leading zeros are part of the code.
            std::string code = p.Word("a five-digit code");
            if (code.size() != 5 || code.find_first_not_of("0123456789") != std::string::npos)
                throw TLineError{"code needs five digits, such as 00000"};
            reply.ReturnCode = code;
        } else if (p.PeekWord("more")) {
            p.Word("more");
            std::string yn = p.Word("Y or N after more");
            if (yn != "Y" && yn != "N") throw TLineError{"more takes Y or N"};
            reply.MoreFollows = yn[0];
        } else if (p.PeekWord("trader")) {
            p.Word("trader");
            reply.TraderID = p.Quoted("the trader id");
            if (reply.TraderID.size() > 16) throw TLineError{"a trader id has at most 16 bytes"};
        } else if (p.PeekWord("sign")) {
            p.Word("sign");
            reply.SignState = uint8_t(p.Number("sign", 255));
        } else if (p.PeekWord("compress")) {
            p.Word("compress");
            reply.Compress = '1';
        } else if (p.PeekWord("custom")) {
            p.Word("custom");
            // Quotes are allowed because a space or a # could not be written as a bare word.
            std::string mode = p.Peek() && p.Peek()->Quoted ? p.Quoted("the custom mode") : p.Word("the custom mode");
            if (mode.size() != 1) throw TLineError{"custom takes one character"};
            reply.CustomMode = mode[0];
        } else if (p.PeekWord("word")) {
            p.Word("word");
            reply.MarketWord = uint16_t(p.Number("word", 0xFFFF));
        } else if (p.PeekWord("escape")) {
            p.Word("escape");
            reply.MarketEscape = true;
        } else {
            break;
        }
    }
    // Checked after all options, since parts may follow the body. The division rounds up to the
    // largest part: 100001 bytes in 2 parts need 50001. A body of 65536 bytes is refused as one
    // part but fits in two.
    if ((reply.Body.size() + reply.Parts - 1) / reply.Parts > size_t(kPacketMaxBody))
        throw TLineError{"a packet holds at most 65535 body bytes: use parts"};
}

// The protocol id comes first, then the options in any order.
void ParseStream(TLineParser& p, TStreamSettings& stream)
{
    stream.ProtocolID = p.ProtocolID();
    // A flag rather than a test of the value, because a rate of 0 is valid and means unpaced.
    bool rateGiven = false;
    for (;;) {
        if (p.PeekWord("rate")) {
            p.Word("rate");
            stream.Rate = p.Decimal("rate");
            rateGiven = true;
        } else if (p.PeekWord("body-size")) {
            p.Word("body-size");
            stream.BodySize = uint32_t(p.Number("body-size", kPacketMaxBody));
        } else if (p.PeekWord("count")) {
            p.Word("count");
            stream.Count = p.Number("count", UINT64_MAX);
            if (stream.Count == 0) throw TLineError{"count must be at least 1"};
        } else {
            break;
        }
    }
    if (!rateGiven) throw TLineError{"stream needs a rate (packets per second, 0 = unpaced)"};
}

// The mode has to come first: it sets the default body size and decides which of the later options
// are accepted.
void ParseHostile(TLineParser& p, THostileSettings& hostile)
{
    std::string mode = p.Word("a hostile mode (random, short-body, endless-parts)");
    if (mode == "random") {
        hostile.Mode = THostileMode::RandomBytes;
    } else if (mode == "short-body") {
        hostile.Mode = THostileMode::ShortBody;
        hostile.BodySize = 16;
    } else if (mode == "endless-parts") {
        hostile.Mode = THostileMode::EndlessParts;
        hostile.BodySize = 64;
    } else {
        throw TLineError{"unknown hostile mode \"" + mode + "\" (random, short-body, endless-parts)"};
    }
    // The protocol id is optional and must stand directly after the mode; the option loop does not
    // take a bare number.
    if (p.PeekNumber()) hostile.ProtocolID = p.ProtocolID();
    // Throws every time, so the assignment after a call to it is not reached.
    auto refuse = [&](const char* option) {
        throw TLineError{std::string(option) + " does not apply to hostile " + mode};
    };
    for (;;) {
        if (p.PeekWord("bytes")) {
            p.Word("bytes");
            if (hostile.Mode != THostileMode::RandomBytes) refuse("bytes");
            hostile.Bytes = p.Number("bytes", UINT64_MAX);
        } else if (p.PeekWord("seed")) {
            p.Word("seed");
            hostile.Seed = p.Number("seed", UINT64_MAX);
        } else if (p.PeekWord("length")) {
            p.Word("length");
            if (hostile.Mode != THostileMode::ShortBody) refuse("length");
            hostile.Length = uint32_t(p.Number("length", kPacketMaxBody));
        } else if (p.PeekWord("body-size")) {
            p.Word("body-size");
            if (hostile.Mode == THostileMode::RandomBytes) refuse("body-size");
            hostile.BodySize = uint32_t(p.Number("body-size", kPacketMaxBody));
        } else if (p.PeekWord("stall")) {
            p.Word("stall");
            if (hostile.Mode != THostileMode::ShortBody) refuse("stall");
            hostile.Stall = true;
        } else if (p.PeekWord("rate")) {
            p.Word("rate");
            if (hostile.Mode != THostileMode::EndlessParts) refuse("rate");
            hostile.Rate = p.Decimal("rate");
        } else {
            break;
        }
    }
    // Waits for the end of the options, as length and body-size may come in either order. With the
    // default body of 16 bytes, a length of 16 is refused and 17 is accepted.
    if (hostile.Mode == THostileMode::ShortBody && hostile.BodySize >= hostile.Length)
        throw TLineError{"short-body sends fewer bytes than its length announces"};
}

// Reads actions in any order up to the end of the line, then checks how they combine and fills in
// what they imply. Parse has to set the rule's trigger beforehand, because some actions are
// refused on connect.
void ParseActions(TLineParser& p, TSimRule& rule)
{
    TSimAction& a = rule.Action;
    bool silent = false;
    bool any = false;
    while (!p.AtEnd()) {
        std::string word = p.Word("an action");
        any = true;
        if (word == "delay") {
            a.DelayMs = uint32_t(p.Number("delay", 24u * 3600 * 1000));
        } else if (word == "reply" || word == "send" || word == "echo") {
            // reply, send and echo share the one answer a rule can hold; reply and send mean the
            // same.
            if (a.Answer != TAnswerKind::None) throw TLineError{"one answer per line: write another line"};
            if (word == "echo") {
                if (rule.Trigger == TTrigger::Connect) throw TLineError{"nothing to echo on connect"};
                a.Answer = TAnswerKind::Echo;
                continue;
            }
            a.Answer = TAnswerKind::Reply;
            // The id may be left out when a request triggers the rule. On connect there is no
            // request to take one from, so it is required.
            if (p.PeekNumber()) a.Reply.ProtocolID = p.ProtocolID();
            else if (rule.Trigger == TTrigger::Connect) throw TLineError{word + " needs a protocol id on connect"};
            ParseReplyOptions(p, a.Reply);
        } else if (word == "silent") {
            silent = true;
        } else if (word == "close" || word == "reset") {
            if (a.Close != TCloseManner::None) throw TLineError{"close and reset exclude each other"};
            a.Close = word == "close" ? TCloseManner::Close : TCloseManner::Reset;
        } else if (word == "close-after") {
            a.CloseAfterBytes = int64_t(p.Number("close-after", kMaxAnswerBytes));
        } else if (word == "close-mid-body") {
            a.CloseMidBody = true;
        } else if (word == "stream") {
            if (a.Stream) throw TLineError{"one stream per line: write another line"};
            // The settings are created with their defaults first, and the parser then overwrites
            // what the line names.
            a.Stream.emplace();
            ParseStream(p, *a.Stream);
        } else if (word == "hostile") {
            if (a.Hostile) throw TLineError{"one hostile mode per line"};
            a.Hostile.emplace();
            ParseHostile(p, *a.Hostile);
        } else {
            throw TLineError{"unknown word \"" + word + "\""};
        }
    }
    if (!any) throw TLineError{"the line names no action"};
    // A negative byte count means that close-after was not given, so close-after 0 still counts as
    // a cut.
    const bool cuts = a.CloseAfterBytes >= 0 || a.CloseMidBody;
    // A delay beside silent is accepted, since it is not among the actions tested here. The rule
    // is then kept with no answer and no close.
    if (silent) {
        if (a.Answer != TAnswerKind::None || a.Close != TCloseManner::None || cuts || a.Stream || a.Hostile)
            throw TLineError{"silent takes no other action"};
        return;
    }
    if (a.CloseAfterBytes >= 0 && a.CloseMidBody) throw TLineError{"close-after and close-mid-body exclude each other"};
    // A cut needs something to cut. For a request the echo steps in, so "on 5 close-after 10"
    // echoes the request and cuts it after 10 bytes. On connect there is nothing to echo, and a
    // stream on the same line does not count as an answer.
    if (cuts && a.Answer == TAnswerKind::None) {
        if (rule.Trigger == TTrigger::Connect) throw TLineError{"close-after and close-mid-body need something sent"};
        a.Answer = TAnswerKind::Echo;
    }
    // A cut ends in a normal close unless the line asked for a reset.
    if (cuts && a.Close == TCloseManner::None) a.Close = TCloseManner::Close;
    // Catches lines whose only action is a delay, which the earlier test lets through.
    if (a.Answer == TAnswerKind::None && a.Close == TCloseManner::None && !a.Stream && !a.Hostile)
        throw TLineError{"the line names no action"};
}

} // namespace

// Needs no file: it switches on echo for both framings and holds no rules.
TScenario TScenario::EchoEverything()
{
    TScenario scenario;
    scenario.m_echoTrade = scenario.m_echoMarket = true;
    return scenario;
}

// The bytes are decoded before parsing, and the path is passed on so that errors can name it.
TScenario TScenario::Load(const std::string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw TScenarioError("cannot read the scenario file " + path);
    return Parse(DecodeFileText(bytes), path);
}

TScenario TScenario::Parse(std::string_view text, std::string_view fileName)
{
    TScenario scenario;
    int lineNumber = 0;
    size_t start = 0;
    // The <= lets an empty text or an empty last line through once. With "echo" and no line end,
    // end is 4 and start becomes 5, past the size, which stops the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        try {
            // Tokenizing happens inside the try block, so that an unclosed quote is reported with
            // its line number too.
            TLineParser p(Tokenize(line));
            if (p.AtEnd()) continue;
            TSimRule rule;
            rule.Line = lineNumber;
            if (p.PeekWord("trade") || p.PeekWord("market"))
                rule.Only = p.Word("trade or market") == "trade" ? TFraming::Trade : TFraming::Market;
            // An echo line sets switches instead of adding a rule. After "market echo" the trade
            // switch stays as it was.
            if (p.PeekWord("echo")) {
                p.Word("echo");
                if (!p.AtEnd()) throw TLineError{"echo stands alone on its line"};
                if (rule.AppliesTo(TFraming::Trade)) scenario.m_echoTrade = true;
                if (rule.AppliesTo(TFraming::Market)) scenario.m_echoMarket = true;
                continue;
            }
            // The word is only peeked at, because ParseActions must read it again as the line's
            // first action.
            if (p.PeekWord("stream") || p.PeekWord("hostile")) {
                rule.Trigger = TTrigger::Connect;
            } else {
                if (p.Word("on, stream, hostile or echo") != "on")
                    throw TLineError{"a line starts with on, stream, hostile or echo"};
                if (p.PeekWord("connect")) {
                    p.Word("connect");
                    rule.Trigger = TTrigger::Connect;
                } else {
                    rule.ProtocolID = p.ProtocolID();
                }
            }
            ParseActions(p, rule);
            // Reached once the whole line has been parsed. Rules are kept in the order of the
            // file.
            scenario.m_rules.push_back(std::move(rule));
        } catch (const TLineError& e) {
            throw TScenarioError(std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + e.Reason);
        }
    }
    return scenario;
}

} // namespace tradeshell::sim
