/*
 * Checks the content-type rules for served assets. sniffContentType recognises a fixed set of
 * leading byte signatures and returns nothing for other input. assetContentType prefers the
 * sniffed type, except for a path ending exactly in ".svg", which keeps its name's type. Otherwise
 * the text after the last dot goes through a case-sensitive table, a dotless name is looked up
 * whole, and anything unlisted becomes text/html.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_table.h"
#include "content_sniff.h"

namespace assets {
namespace {

// Copies the bytes of the text. The sv literals used with it keep embedded NUL bytes that a
// C-string length would cut off.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

using namespace std::string_view_literals;

struct SniffCase {
  const char* name;
  std::string_view leading;
  const char* type;  // "" = not recognised
};

// Gives each case its name in gtest output instead of a byte dump of the struct.
void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.name; }

class SniffContentType : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SniffContentType, RecognisesTheLeadingSignature) {
  const auto sniffed = sniffContentType(bytes(GetParam().leading));
  // value_or("") turns a no-match into the empty type that the table uses for unrecognised rows.
  EXPECT_EQ(sniffed.value_or(""), GetParam().type);
}

// Near signatures must not match: a shortened PNG start and a RIFF container of another kind.
// Markup, script, an unknown binary header and empty input give no type, leaving the decision to
// the extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, SniffContentType,
    ::testing::Values(
        SniffCase{"png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "image/png"},
        SniffCase{"png_cut_short", "\x89PNG\r\n\x1a"sv, ""},
        SniffCase{"ico", "\0\0\1\0\1\0\x10\x10"sv, "image/vnd.microsoft.icon"},
        SniffCase{"gif87", "GIF87a\1\0"sv, "image/gif"},
        SniffCase{"gif89", "GIF89a\1\0"sv, "image/gif"},
        SniffCase{"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"sv, "image/jpeg"},
        SniffCase{"webp", "RIFF\x24\0\0\0WEBPVP8 "sv, "image/webp"},
        SniffCase{"riff_not_webp", "RIFF\x24\0\0\0WAVEfmt "sv, ""},
        SniffCase{"pdf", "%PDF-1.7\n"sv, "application/pdf"},
        SniffCase{"zip", "PK\3\4\x14\0"sv, "application/zip"},
        SniffCase{"wasm", "\0asm\1\0\0\0"sv, "application/wasm"},
        SniffCase{"gzip", "\x1F\x8B\x08\0"sv, "application/gzip"},
        SniffCase{"woff2", "wOF2\0\1\0\0"sv, "font/woff2"},
        SniffCase{"avif", "\0\0\0\x1C" "ftypavif"sv, "image/avif"},
        SniffCase{"mp4", "\0\0\0\x18" "ftypisom"sv, "video/mp4"},
        SniffCase{"html", "<!DOCTYPE html><html>"sv, ""},
        SniffCase{"script", "(self.webpackChunk=self.webpackChunk||[])"sv, ""},
        SniffCase{"firmware_image", "POT\0\x2C\x01\0\0"sv, ""},
        SniffCase{"empty", ""sv, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExtensionCase {
  const char* path;
  const char* type;
};

// Prints the path in quotes so that the empty path and paths with stray dots stay readable.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class TypeByExtension : public ::testing::TestWithParam<ExtensionCase> {};

// The body has no signature, so only the path decides. "svgs/.DS_Store" and "a.js/b" end in
// unlisted text after the last dot, and "index.txt." ends in empty text, so each gets text/html.
TEST_P(TypeByExtension, MapsTheTextAfterTheLastDot) {
  // Text content, so the extension decides.
  EXPECT_EQ(assetContentType(GetParam().path, bytes("plain text")), GetParam().type);
}

// The table has no png entry, so a.png falls to the default; a PNG is typed only by its signature.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeByExtension,
    ::testing::Values(
        ExtensionCase{"a.css", "text/css"}, ExtensionCase{"a.less", "text/css"},
        ExtensionCase{"a.sass", "text/css"}, ExtensionCase{"a.styl", "text/css"},
        ExtensionCase{"a.csv", "text/csv"}, ExtensionCase{"a.html", "text/html"},
        ExtensionCase{"a.ico", "image/vnd.microsoft.icon"}, ExtensionCase{"a.js", "text/javascript"},
        ExtensionCase{"a.mjs", "text/javascript"}, ExtensionCase{"a.json", "application/json"},
        ExtensionCase{"a.jsonld", "application/ld+json"}, ExtensionCase{"a.mp4", "video/mp4"},
        ExtensionCase{"a.bin", "application/octet-stream"}, ExtensionCase{"a.rtf", "application/rtf"},
        ExtensionCase{"a.svg", "image/svg+xml"}, ExtensionCase{"a.txt", "text/plain"},
        // Anything else, letters compared exactly, a name without a dot as a whole.
        ExtensionCase{"a.png", "text/html"}, ExtensionCase{"a.JS", "text/html"},
        ExtensionCase{"a.Txt", "text/html"}, ExtensionCase{"detail", "text/html"},
        ExtensionCase{"txt", "text/plain"}, ExtensionCase{"firmware", "text/html"},
        ExtensionCase{"svgs/.DS_Store", "text/html"}, ExtensionCase{"a.js/b", "text/html"},
        ExtensionCase{"index.txt.", "text/html"}, ExtensionCase{"", "text/html"}));

// The same PNG bytes give image/png under a .png name, a .bin name and a dotless name, so the
// signature outranks every extension.
TEST(AssetContentType, SignatureWinsOverTheExtension) {
  const auto png = bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv);
  EXPECT_EQ(assetContentType("products/mouse.png", png), "image/png");
  EXPECT_EQ(assetContentType("picture.bin", png), "image/png");
  EXPECT_EQ(assetContentType("detail", png), "image/png");
  EXPECT_EQ(assetContentType("favicon.ico", bytes("\0\0\1\0\1\0"sv)), "image/vnd.microsoft.icon");
}

TEST(AssetContentType, AnSvgIsTypedByItsNameWhateverItsBytes) {
  // Both a GIF and a PNG signature lose to the .svg name.
  EXPECT_EQ(assetContentType("svgs/a.svg", bytes("GIF89a<svg/>")), "image/svg+xml");
  EXPECT_EQ(assetContentType("svgs/a.svg", bytes("\x89PNG\r\n\x1a\n"sv)), "image/svg+xml");
  // Only the exact ".svg" ending: the extension table is case-sensitive too.
  EXPECT_EQ(assetContentType("svgs/a.SVG", bytes("GIF89a")), "image/gif");
}

// HTML bytes match no signature in the sniff table, so the requested key's extension gives the
// type.
TEST(AssetContentType, TheRequestedNameNotTheFallbackDecides) {
  // "/index.html" bytes served for a missing script keep the script's type.
  EXPECT_EQ(assetContentType("_next/static/chunks/gone.js", bytes("<!DOCTYPE html>")), "text/javascript");
}

}  // namespace
}  // namespace assets
