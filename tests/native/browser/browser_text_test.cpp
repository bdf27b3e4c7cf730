/*
 * Checks the browser-side text helpers against literal inputs and outputs. It covers where the
 * page script lands in an HTML document and how its text is escaped, percent encoding of
 * invocation keys and arbitrary bytes, and reducing a picked file name to one usable component. It
 * also covers parsing and writing HTTP/1.1 heads. Each table-driven test streams the failing input
 * into its assertion, so a mismatch names its case.
 */
#include <gtest/gtest.h>

#include "platform/browser/http_message.hpp"
#include "platform/browser/page_script.hpp"
#include "platform/browser/percent_encoding.hpp"
#include "platform/browser/upload_folder.hpp"
#include "platform/shell/invocation_key.hpp"

namespace vexo::platform {
namespace {

// The table walks the fallbacks in order. First choice is right after the opening head tag,
// matched in any case and with attributes but never <header>. Next comes after the opening html
// tag, then after a doctype, and otherwise the very start of the text.
TEST(InjectPageScript, PutsTheScriptFirstInTheHeadWhereverTheDocumentAllows) {
  struct Case {
    std::string_view html;
    std::string_view expected;
  };
  const Case cases[] = {
      {"<html><head><title>t</title></head></html>", "<html><head><script>S</script><title>t</title></head></html>"},
      {"<!DOCTYPE html><HTML><HEAD lang=x><script src=a></script>",
       "<!DOCTYPE html><HTML><HEAD lang=x><script>S</script><script src=a></script>"},
      {"<html><header></header><head></head>", "<html><header></header><head><script>S</script></head>"},
      {"<!doctype html><html lang=\"en\"><body>", "<!doctype html><html lang=\"en\"><script>S</script><body>"},
      {"<!doctype html><p>x", "<!doctype html><script>S</script><p>x"},
      {"<p>x", "<script>S</script><p>x"},
  };
  for (const auto& c : cases) EXPECT_EQ(inject_page_script(c.html, "S"), c.expected) << c.html;
}

// Both '</' and '<!' gain a backslash, so '</SCRIPT>' in any case and '<!--' inside the script
// text cannot end or alter the element the HTML parser sees.
TEST(InjectPageScript, KeepsTheScriptElementFromBeingEndedByItsOwnText) {
  std::string page = inject_page_script("<head>", "a = '</SCRIPT><!-- x';");
  EXPECT_EQ(page, "<head><script>a = '<\\/SCRIPT><\\!-- x';</script>");
}

TEST(PercentEncoding, EncodesEveryZ85KeyReversibly) {
  // Fifty fresh keys must use only unreserved characters plus '%' and decode back to themselves.
  // The fixed cases after the loop show reserved ASCII, and each byte of a multi-byte UTF-8
  // sequence, escaped as upper-case %XX.
  for (int i = 0; i < 50; ++i) {
    std::string key = new_invocation_key();
    std::string encoded = percent_encode(key);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::string::npos)
        << encoded;
    EXPECT_EQ(percent_decode(encoded), key);
  }
  EXPECT_EQ(percent_encode("a b/#&?=%"), "a%20b%2F%23%26%3F%3D%25");
  EXPECT_EQ(percent_encode("\xC3\x85"), "%C3%85");
}

// Decoding accepts hex digits in either case. A '%' not followed by two hex digits gives no result
// at all rather than passing the text through.
TEST(PercentEncoding, RefusesBrokenEscapes) {
  EXPECT_EQ(percent_decode("athletes%20list.csv"), "athletes list.csv");
  EXPECT_EQ(percent_decode("%c3%85"), "\xC3\x85");
  for (std::string_view broken : {"%", "%2", "a%zz", "%G0"}) EXPECT_EQ(percent_decode(broken), std::nullopt) << broken;
}

// The kept name is whatever follows the last '/' or '\', with control characters removed and outer
// spaces trimmed. When nothing usable remains, as with '..' or a trailing slash, the fallback
// 'picked-file' is returned.
TEST(SafeFileName, KeepsOnlyTheLastComponentWithoutControlCharacters) {
  struct Case {
    std::string_view given;
    std::string_view expected;
  };
  const Case cases[] = {
      {"athletes.csv", "athletes.csv"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\me\\Start list.tsv", "Start list.tsv"},
      {"line\nbreak\t.txt", "linebreak.txt"},
      {"  padded.csv  ", "padded.csv"},
      {"", "picked-file"},
      {"..", "picked-file"},
      {"dir/", "picked-file"},
      {"\x01\x02", "picked-file"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.given), c.expected) << c.given;
}

TEST(SafeFileName, ShortensLongNamesWithoutSplittingACharacter) {
  std::string name = "a";
  for (int i = 0; i < 150; ++i) name += "\xC3\x85";  // 301 bytes
  std::string safe = safe_file_name(name);
  EXPECT_LE(safe.size(), 200u);
  // One ASCII byte plus whole two-byte characters always gives an odd length. An odd size no
  // larger than 200 therefore shows the cut fell between characters, and the last two bytes must
  // still form one complete character.
  EXPECT_EQ(safe.size() % 2, 1u);
  EXPECT_EQ(safe.substr(safe.size() - 2), "\xC3\x85");
}

// The head is given without its closing blank line. The field lookup ignores case, the value loses
// its surrounding spaces, and an HTTP/1.1 request with no Connection field stays open.
TEST(HttpHead, ParsesRequestLineAndFields) {
  auto request = http::parse_head(
      "POST /invoke?x=1 HTTP/1.1\r\nHost: 127.0.0.1:9\r\nX-Vexo-Key:  k \r\n"
      "Content-Length: 12");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->path(), "/invoke");
  EXPECT_EQ(request->header("x-vexo-key"), "k");
  EXPECT_EQ(http::body_length(*request), 12u);
  EXPECT_TRUE(request->keep_alive());
}

// Each entry breaks one rule: a missing part or a doubled separator, the HTTP/2.0 version, a
// control byte in the method or a field value, a field line without a colon, or a space inside a
// field name.
TEST(HttpHead, RefusesMalformedHeads) {
  for (std::string_view head :
       {"", "GET", "GET /", "GET / HTTP/2.0", "GET  / HTTP/1.1", "G\x01T / HTTP/1.1", "GET / HTTP/1.1\r\nNo colon here",
        "GET / HTTP/1.1\r\nBad Name: x", "GET / HTTP/1.1\r\nX: a\x01"})
    EXPECT_FALSE(http::parse_head(head)) << head;
}

// Repeated Content-Length fields count only when they agree. A conflict, a sign, trailing text, an
// empty value or chunked transfer coding gives no length, while no field at all means an empty
// body.
TEST(HttpHead, ReadsTheBodyLengthOnlyWhenItIsUnambiguous) {
  struct Case {
    std::string_view fields;
    std::optional<std::size_t> length;
  };
  const Case cases[] = {
      {"", 0},
      {"\r\nContent-Length: 0", 0},
      {"\r\nContent-Length: 5\r\nContent-Length: 5", 5},
      {"\r\nContent-Length: 5\r\nContent-Length: 6", std::nullopt},
      {"\r\nContent-Length: -1", std::nullopt},
      {"\r\nContent-Length: 5x", std::nullopt},
      {"\r\nContent-Length: ", std::nullopt},
      {"\r\nTransfer-Encoding: chunked", std::nullopt},
  };
  for (const auto& c : cases) {
    auto request = http::parse_head("POST / HTTP/1.1" + std::string(c.fields));
    ASSERT_TRUE(request) << c.fields;
    EXPECT_EQ(http::body_length(*request), c.length) << c.fields;
  }
}

// 'Connection: close' ends an HTTP/1.1 connection whatever the case of 'close'. HTTP/1.0 closes by
// default unless keep-alive is asked for.
TEST(HttpHead, KeepsAliveByVersionAndConnectionField) {
  struct Case {
    std::string_view head;
    bool keep_alive;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1", true},
      {"GET / HTTP/1.1\r\nConnection: close", false},
      {"GET / HTTP/1.1\r\nConnection: Close", false},
      {"GET / HTTP/1.0", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive", true},
  };
  for (const auto& c : cases) EXPECT_EQ(http::parse_head(c.head)->keep_alive(), c.keep_alive) << c.head;
}

// The reason phrase comes from the status code, not from the body text. The second argument
// decides whether the body is written, while Content-Length still gives its size either way. The
// third argument adds 'Connection: close', after nosniff, which always follows the caller's own
// fields.
TEST(HttpResponse, SerializesStatusFieldsAndBody) {
  http::Response response{404, "text/plain; charset=utf-8", "Not found", {{"Cache-Control", "no-store"}}};
  EXPECT_EQ(http::serialize(response, true, false),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n\r\nNot found");
  EXPECT_EQ(http::serialize(response, false, true),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace vexo::platform
