// The product's name, version and addresses: the name and web address are written into every output's tags as
// the encoder; the about box and the help menu show and open the addresses.
#pragma once

#include <QStringView>

namespace ProductInfo {
inline constexpr QStringView Name = u"Sonavert";
inline constexpr QStringView Version = u"7.2.8";
inline constexpr QStringView WebAddress = u"https://sonavert.brisklyn.com";
inline constexpr QStringView SupportMail = u"support@sonavert.brisklyn.com";
inline constexpr QStringView DownloadAddress = u"https://sonavert.brisklyn.com/download";
inline constexpr QStringView SupportAddress = u"https://sonavert.brisklyn.com/support";
} // namespace ProductInfo
