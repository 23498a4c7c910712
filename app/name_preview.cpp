/*
 * Works out the path that the current settings would give one listed file, using the same
 * LayoutPath that names a batch's outputs, or returns the name pattern's problem without a path.
 */
#include "app/name_preview.h"

#include "batch/conversion_request.h"
#include "batch/name_pattern.h"
#include "filelist/view/file_list_view.h"

#include <QDir>

NamePreview PreviewOutputName(const FileListView& list, const ConverterSettings& settings) {
    NamePreview preview;
    if (settings.outputLayout == ConverterSettings::NameFromTags) {
        preview.problem = PatternProblem(settings.namePattern);
        if (!preview.problem.isEmpty())
            return preview;
    }
    const FileListModel& model = list.listModel();
    // With nothing selected row 0 stands in; an empty list ends at -1 and returns an empty path.
    int row = list.FindNextRow(ROW_SELECTED, -1);
    if (row < 0)
        row = model.rowCount() > 0 ? 0 : -1;
    if (row < 0)
        return preview;
    const FileListRow& listed = model.row(row);
    const bool portable = settings.portableNames || FolderNeedsPortableNames(settings.OutputFolder);
    preview.path =
        QDir::toNativeSeparators(LayoutPath({listed.name, listed.folder, &listed.entry}, settings, portable));
    return preview;
}
