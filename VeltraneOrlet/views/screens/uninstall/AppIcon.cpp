#include "VeltraneOrlet/views/screens/uninstall/AppIcon.hpp"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyle>

#include <map>

namespace VeltraneOrlet::AppIcon {

QIcon image(const std::string& path)
{
    static std::map<std::string, QIcon, std::less<>> cache;
    const auto found = cache.find(path);
    if (found != cache.end()) return found->second;
    static const QFileIconProvider provider;
    QIcon icon = provider.icon(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))));
    // A bundle the desktop has no picture for is drawn as a folder, as it is one.
    if (icon.isNull() || icon.availableSizes().isEmpty()) icon = provider.icon(QFileIconProvider::Folder);
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return cache.emplace(path, icon).first->second;
}

} // namespace VeltraneOrlet::AppIcon
