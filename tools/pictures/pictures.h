// Pictures of a report's main charts for an issue or a forum post: the page draws them itself (the
// same SVG its "save" buttons give), in a headless Chromium-family browser (Chromium, Chrome or
// Edge) that railcab starts, and railcab writes the picture the page hands back.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace railcab::sim {

enum class PictureKind { Png, Svg };

/// The browser railcab draws with: $RAILCAB_BROWSER, else the first Chromium, Chrome or Edge on
/// the PATH (and, on Windows, where they install); empty when there is none.
std::filesystem::path findBrowser();

/// The main charts of the report page at `page` (a report.html or a comparison page) as a PNG
/// or an SVG file's bytes; nothing, with `error` saying why, when there is no browser or the page
/// does not draw.
std::optional<std::string> drawCharts(const std::filesystem::path& page, PictureKind kind,
                                      std::string& error);

/// Draws and writes the pictures asked for (an empty path: not asked), each whole or not at all;
/// prints where each went to `out`, and why one failed to `err` as "`who`: ...".
bool writePictures(const std::filesystem::path& page, const std::string& png, const std::string& svg,
                   const char* who, std::ostream& out, std::ostream& err);

/// `file:///...` for a local file, every byte outside the plain characters percent-encoded.
std::string fileUrl(const std::filesystem::path& file);

/// The bytes of base64 text, or nothing at a character that is not base64.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace railcab::sim
