/*
 * Computes the places of the login picture, the two boxes and the login area in client pixels,
 * without touching a widget. Editions listed in the table get rectangles that scale with the
 * client area, while the default layout uses fixed pixel offsets from a centred picture. The
 * picture name and the scaled rectangles are both looked up through FindEdition, so they come from
 * the same row.
 */
#include "app/login/LoginLayout.h"

#include <array>

namespace login {
namespace {

// Each edition's picture has its user box, password box and login area at these fractions of the width
// and height (left, top, right, bottom).
struct EditionPicture {
    int appType;
    const char* file;
    std::array<double, 4> user;
    std::array<double, 4> password;
    std::array<double, 4> login;
};

// Keep the count equal to the number of rows: a spare row would be zeroed, and type 0 would then
// match it with a null file name.
constexpr std::array<EditionPicture, 6> kEditionPictures = {{
    {1, "login_01.jpg", {0.430, 0.545, 0.560, 0.570}, {0.430, 0.595, 0.560, 0.620}, {0.575, 0.543, 0.625, 0.622}},
    {13, "login_13.jpg", {0.430, 0.545, 0.560, 0.570}, {0.430, 0.595, 0.560, 0.620}, {0.575, 0.543, 0.625, 0.622}},
    {16, "login_16.jpg", {0.405, 0.600, 0.545, 0.625}, {0.405, 0.650, 0.545, 0.675}, {0.560, 0.598, 0.610, 0.677}},
    {18, "login_18.jpg", {0.430, 0.545, 0.560, 0.570}, {0.430, 0.595, 0.560, 0.620}, {0.575, 0.543, 0.625, 0.622}},
    {21, "login_21.jpg", {0.430, 0.545, 0.560, 0.570}, {0.430, 0.595, 0.560, 0.620}, {0.575, 0.543, 0.625, 0.622}},
    {22, "login_22.jpg", {0.430, 0.545, 0.560, 0.570}, {0.430, 0.595, 0.560, 0.620}, {0.575, 0.543, 0.625, 0.622}},
}};

const EditionPicture* FindEdition(int appType) {
    for (const EditionPicture& e : kEditionPictures) {
        if (e.appType == appType) {
            return &e;
        }
    }
    return nullptr;
}

// The casts cut off the fraction. For a client area of 1920 by 1080 at the origin, edition 1's
// user box becomes left 825 (from 825.6), top 588, right 1075, bottom 615.
gdi::Rect AtFractions(const gdi::Rect& client, const std::array<double, 4>& f) {
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    return {client.left + static_cast<int>(w * f[0]), client.top + static_cast<int>(h * f[1]),
            client.left + static_cast<int>(w * f[2]), client.top + static_cast<int>(h * f[3])};
}

} // namespace

LoginLayout DefaultLoginLayout(const gdi::Rect& client, int pictureWidth, int pictureHeight) {
    // Integer division rounds toward zero, as the positions were always computed.
    const int x0 = (client.right - pictureWidth - client.left) / 2;
    // The picture sits 50 pixels above the middle. With a client area of 1920 by 1080 and a
    // picture of 600 by 400, the origin is (660, 290) and the user box starts at (824, 591). A
    // picture larger than the client area gives a negative origin.
    const int y0 = (client.bottom - client.top - pictureHeight) / 2 - 50;
    LoginLayout layout;
    layout.origin = {x0, y0};
    layout.user = {x0 + 164, y0 + 301, x0 + 302, y0 + 317};
    layout.password = {x0 + 164, y0 + 332, x0 + 302, y0 + 348};
    layout.login = {x0 + 323, y0 + 300, x0 + 371, y0 + 348};
    return layout;
}

// An empty name means the type has no row, and the login window then uses the default picture.
std::string EditionPictureName(int appType) {
    const EditionPicture* edition = FindEdition(appType);
    return edition != nullptr ? edition->file : "";
}

LoginLayout EditionLoginLayout(int appType, const gdi::Rect& client) {
    LoginLayout layout;
    layout.origin = {client.left, client.top};
    // For a type without a row only the origin is set; the three rectangles keep their initial
    // values.
    if (const EditionPicture* edition = FindEdition(appType)) {
        layout.user = AtFractions(client, edition->user);
        layout.password = AtFractions(client, edition->password);
        layout.login = AtFractions(client, edition->login);
    }
    return layout;
}

} // namespace login
