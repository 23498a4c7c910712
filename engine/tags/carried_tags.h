// What an output's tags receive beyond the eight texts, decided from the task and what its source holds:
// all values of a field that holds several, the disc, the composers, the track total and the front cover,
// and how each tag kind stores them. A tag kind that holds several values of a field gets them as
// separate values; one with a single field gets them joined with "; "; a kind without the field drops
// it. The tag writers call these after they have filled in the task's eight texts. Internal to the
// engine; it exposes TagLib types.
#pragma once

#include "engine/conversion_task.h"
#include "engine/tags/cover_picture.h"
#include "engine/tags/source_tags.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace TagLib {
namespace Ogg {
class XiphComment;
}
} // namespace TagLib

struct CarriedTags {
    // The source's values of the field when they stand for the task's text; empty when the task's text
    // is written as it is: the source had one value, or the task's text is not the source's (a user's
    // edit wins).
    QStringList artists;
    QStringList albumArtists;
    QStringList genres;
    QStringList composers;
    QString discNumber;
    QString discTotal;
    QString trackTotal;
    std::optional<CoverPicture> cover;
};

// The source's values that the task's text stands for: the values when the text is what the list made
// of them (joined as some tag kind joins them, or the first of them), else none.
QStringList CarriedValues(const QString& taskText, const QStringList& sourceValues);
// Decides from what the source holds; ReadCarriedTags also reads the source.
CarriedTags DecideCarriedTags(const CConversionTask& task, SourceTags source);
CarriedTags ReadCarriedTags(const CConversionTask& task);

// The text of a field where a tag kind holds one: the values joined with "; ", else the task's text.
QString SingleFieldText(const QStringList& values, const QString& taskText);
// The values where a tag kind holds several: the carried values, else the task's text alone.
QStringList FieldValues(const QStringList& values, const QString& taskText);
// "2/3", "2" or empty.
QString DiscText(const CarriedTags& carried);
// "7" and "12" of "7/12"; the number is the whole text and the total empty when there is no slash.
QString NumberBeforeSlash(const QString& text);
QString TotalAfterSlash(const QString& text);
// The task's track with the source's total after a slash when the text has none; as it is otherwise.
QString TrackWithTotal(const QString& taskTrack, const CarriedTags& carried);

// Each fills in what it holds of `carried` over the eight texts already there. The Vorbis comment gets
// the disc and the totals as fields of their own (DISCNUMBER, DISCTOTAL, TRACKTOTAL) and leaves the
// album artist to its writer, which knows the field names of its format; the comment of a FLAC file
// leaves the cover to a picture block of the file (`withCover` false); Ogg Vorbis and Opus keep it in
// the comment.
void AddCarriedToXiph(TagLib::Ogg::XiphComment& comment, const CarriedTags& carried,
                      const CConversionTask& task, bool withCover);
void AddCarriedToId3v2(TagLib::ID3v2::Tag& tag, const CarriedTags& carried, const CConversionTask& task);
void AddCarriedToApe(TagLib::APE::Tag& tag, const CarriedTags& carried, const CConversionTask& task);
// Artist (a single text in ASF), album artist and genre are the ASF writer's own; this adds the rest.
void AddCarriedToAsf(TagLib::ASF::Tag& tag, const CarriedTags& carried);
// For the item list of an MP4 file whose eight texts are already in it: the artists, album artists
// and genres as string lists, the composers, disc and track totals and the cover.
void AddCarriedToMp4(TagLib::MP4::Tag& tag, const CarriedTags& carried);
