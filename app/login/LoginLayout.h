#pragma once

#include "platform/gdi/Geometry.h"

#include <string>

// Where the login window puts its boxes: on the default picture at fixed offsets from the picture's
// origin, or on an edition's own picture at fractions of the window.
namespace login {

inline constexpr int kDefaultPicture = 206; // of the program
inline constexpr int kEditionLine = 203;    // of the resource module, under the default picture

struct LoginLayout {
    gdi::Point origin;
    gdi::Rect user;
    gdi::Rect password;
    gdi::Rect login;
};

// The default picture of the size given, centred in the client rectangle and raised by 50 pixels.
LoginLayout DefaultLoginLayout(const gdi::Rect& client, int pictureWidth, int pictureHeight);

// The editions that have a login picture of their own: its file name in the program folder, "" for
// the others.
std::string EditionPictureName(int appType);

// The boxes on an edition's picture stretched over the client rectangle.
LoginLayout EditionLoginLayout(int appType, const gdi::Rect& client);

} // namespace login
