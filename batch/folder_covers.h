// The cover images that sit beside a folder's audio files ("cover.jpg", "folder.png", "front.jpeg"),
// copied into an output folder that receives that folder's files.
#pragma once

#include <QString>

// Copies each cover image of `sourceFolder` into `outputFolder` under its own name, never over a file
// that is there (whatever put it there, even meanwhile). Returns how many were copied.
int CopyFolderCovers(const QString& sourceFolder, const QString& outputFolder);
