#pragma once
// The product's web site host names and domains shown inside default texts.
// They are build settings (CMake cache values ZC_PRODUCT_*).
#include <QString>

namespace zc {

// Host of the Chinese web site.
inline QString productHost() { return QStringLiteral(ZC_PRODUCT_HOST); }
// Host of the English web site.
inline QString productHostEnglish() { return QStringLiteral(ZC_PRODUCT_HOST_EN); }
// Domain of the Chinese web site.
inline QString productDomain() { return QStringLiteral(ZC_PRODUCT_DOMAIN); }
// Domain of the English web site.
inline QString productDomainEnglish() { return QStringLiteral(ZC_PRODUCT_DOMAIN_EN); }

} // namespace zc
