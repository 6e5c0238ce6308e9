/*
 * Looks up a path's icon through one provider shared by all calls.
 */
#include "VeltraneOrlet/views/common/FileIcons.hpp"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>

namespace VeltraneOrlet::FileIcons {

QIcon of(const std::string& path)
{
    static const QFileIconProvider provider;
    const QFileInfo item(QFile::decodeName(QByteArray::fromStdString(path)));
    QIcon icon = provider.icon(item);
    // isDir() follows links, so a link to a folder falls back to the folder icon.
    if (icon.isNull()) icon = provider.icon(item.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    return icon;
}

} // namespace VeltraneOrlet::FileIcons
