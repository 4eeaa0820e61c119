#pragma once

#include <litehtml/litehtml.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/ui/Geometry.h"
#include "platform/ui/web/WebSandbox.h"

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace platform {

class Image;

// What litehtml asks of its host, answered with the toolkit: Pango fonts, text measured
// and drawn by Pango, backgrounds, borders and list markers drawn with Cairo, pictures
// decoded by the toolkit. It fetches nothing from the network: style sheets and pictures
// come only from "file" addresses inside its sandbox, each file read once whatever the
// address's query. Style sheets are at most 1 MiB and 4 imports deep, and add at most the
// selectors allowed (the rest are refused); pictures are counted by the size their header
// states before they are decoded, at most 64 MiB decoded per document. One container serves
// one document.
class HtmlDocumentContainer final : public litehtml::document_container {
 public:
  HtmlDocumentContainer(std::string baseURL, WebSandbox sandbox);
  ~HtmlDocumentContainer();
  HtmlDocumentContainer(const HtmlDocumentContainer&) = delete;
  HtmlDocumentContainer& operator=(const HtmlDocumentContainer&) = delete;

  const std::string& baseURL() const { return baseURL_; }
  const std::string& caption() const { return caption_; }
  void setViewport(Size size) { viewport_ = size; }
  // How many selectors the sheets the document links and imports may add; a sheet that
  // would pass them is not used, and styleRulesRefused() tells.
  void allowStyleRules(std::size_t rules) { styleRulesAllowed_ = rules; }
  bool styleRulesRefused() const { return styleRulesRefused_; }
  std::size_t decodedImageBytes() const { return decodedImageBytes_; }
  // Draws through `cr` until the pass ends.
  void beginDrawing(cairo_t* cr);
  void endDrawing();

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override;
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct Font;
  std::shared_ptr<const Image> image(const std::string& src, const std::string& base);
  std::optional<std::string> readSheet(const std::string& url, const std::filesystem::path& path);
  // Whether a sheet is to be read: a file address inside the sandbox, not read before.
  std::optional<std::filesystem::path> sheetToRead(const std::string& url);
  PangoLayout* measuringLayout();

  std::string baseURL_;
  WebSandbox sandbox_;
  std::string caption_;
  Size viewport_{320, 480};
  cairo_t* drawing_ = nullptr;
  PangoContext* drawingContext_ = nullptr;
  PangoLayout* drawingLayout_ = nullptr;
  PangoContext* measuringContext_ = nullptr;
  PangoLayout* measuringLayout_ = nullptr;
  int clipDepth_ = 0;
  // Pictures by file (by address for other addresses, which give none).
  std::map<std::string, std::shared_ptr<const Image>> images_;
  std::size_t decodedImageBytes_ = 0;
  // The depth of each style sheet read, by address; the document's own sheets are 0.
  std::map<std::string, int> sheetDepths_;
  // The files of the sheets read or refused.
  std::set<std::filesystem::path> sheetFiles_;
  std::size_t styleRulesAllowed_ = static_cast<std::size_t>(-1);
  bool styleRulesRefused_ = false;
  // Widths of short runs already measured, by font and text: a page repeats its words.
  std::unordered_map<std::string, int> widths_;
};

}  // namespace platform
