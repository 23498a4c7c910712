// The product's name, version and web address: written into every output's tags as the encoder and shown by the
// about box and the help menu.
#pragma once

#include <QStringView>

namespace ProductInfo {
inline constexpr QStringView Name = u"Sonavert";
inline constexpr QStringView Version = u"7.2.8";
inline constexpr QStringView WebAddress = u"https://sonavert.brisklyn.com";
} // namespace ProductInfo
