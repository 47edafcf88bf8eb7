// Where the window's view may go: plain functions of the address, used by
// the window's policy decisions (main_window.cpp).
//
// The main frame shows only the program's own pages (its page scheme) and
// about: pages; so does every other frame, so that no content of another
// origin (a data: or blob: document) ever runs in one. Web addresses (http,
// https), mail and telephone links are handed to the desktop's default
// application through the opener instead and never load in the view - and
// only when the person asked for it (a click on a link or a button): a
// navigation that no user gesture started opens nothing. A navigation to a
// data: or blob: address may go ahead, because a link with a download
// attribute becomes a download that way (downloads.h decides which
// downloads are kept), but what such an address answers is not shown. Any
// other address is not followed.
#pragma once

#include <string_view>

namespace quillory::app {

enum class Navigation {
  Follow,       // let the view go there
  OpenOutside,  // hand it to the default application; the view stays
  Refuse,       // stay, and do nothing
};

// What a navigation of the view (any frame) to `uri` does.
Navigation navigation_for(std::string_view uri, std::string_view page_scheme);

// Whether a response for `uri` may be shown as a frame's page (the main
// frame's or any other's).
bool may_show_in_frame(std::string_view uri, std::string_view page_scheme);

// What a navigation of the view to `uri` does, given whether a user gesture
// started it: an address that would open outside opens only with one.
Navigation navigation_with_gesture(std::string_view uri, std::string_view page_scheme, bool user_gesture);

}  // namespace quillory::app
