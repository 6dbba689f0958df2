/*
 * Turns export destination refusals into the Japanese messages shown under the destination row,
 * for both the batch sheet and the one-photo export. It also maps a batch refusal onto the
 * one-photo kinds. Both the batch and the one-photo "source did not answer" messages are built by
 * unansweredSourceDescription.
 */
#include "export/export_validation_error.hpp"

#include "export/single_export_file_name.hpp"

namespace sorvin {

// Only formatFolderIsFile uses folderName; every other kind has a fixed message.
std::string ExportValidationError::errorDescription() const {
    switch (kind) {
    case Kind::formatFolderIsFile:
        return "書き出し先に " + folderName +
               " という名前のファイルがあるため、形式ごとにフォルダを分けられません";
    case Kind::destinationMissing:
        return "書き出し先のフォルダが見つかりません";
    case Kind::destinationNotWritable:
        return "書き出し先のフォルダに書き込めません";
    case Kind::destinationIsSource:
        return "書き出し先に元のフォルダは指定できません";
    case Kind::destinationInsideSource:
        return "書き出し先に元のフォルダの中は指定できません";
    case Kind::originalsIsFile:
        return "書き出し先に originals という名前のファイルがあるため、元データを保存できません";
    case Kind::destinationNotAnswering:
        return "書き出し先のフォルダが応答しません";
    case Kind::sourceNotAnswering:
        return unansweredSourceDescription("元のフォルダ");
    }
    // This is reached only when kind holds a value outside the enumeration, and it gives an empty
    // message.
    return {};
}

std::string errorDescription(SingleExportValidationError error) {
    switch (error) {
    case SingleExportValidationError::destinationInsideSource:
        return "元の写真フォルダの中には書き出せません";
    case SingleExportValidationError::destinationMissing:
        return "書き出し先のフォルダが見つかりません";
    case SingleExportValidationError::destinationNotWritable:
        return "書き出し先のフォルダに書き込めません";
    case SingleExportValidationError::destinationNotAnswering:
        // The one-photo message for a destination that does not answer comes from
        // SingleExportFileName, not from this file.
        return std::string(SingleExportFileName::unansweredFolderMessage);
    case SingleExportValidationError::sourceNotAnswering:
        return unansweredSourceDescription("元の写真フォルダ");
    }
    return {};
}

SingleExportValidationError singleExportError(const ExportValidationError& error) {
    using Kind = ExportValidationError::Kind;
    switch (error.kind) {
    case Kind::destinationMissing:
        return SingleExportValidationError::destinationMissing;
    case Kind::destinationNotWritable:
        return SingleExportValidationError::destinationNotWritable;
    case Kind::destinationNotAnswering:
        return SingleExportValidationError::destinationNotAnswering;
    case Kind::sourceNotAnswering:
        return SingleExportValidationError::sourceNotAnswering;
    // The kinds with no one-photo counterpart (formatFolderIsFile, destinationIsSource,
    // destinationInsideSource and originalsIsFile) all become destinationInsideSource.
    default:
        return SingleExportValidationError::destinationInsideSource;
    }
}

std::string unansweredSourceDescription(const std::string& subject) {
    // The subject comes first. For example, "元のフォルダ" gives "元のフォルダが応答しないため、…".
    return subject + "が応答しないため、書き出し先がその中でないことを確かめられませんでした";
}

} // namespace sorvin
