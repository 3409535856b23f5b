/*
 * Keeps a measurement's comment in two places, the Comment column and a field inside the header
 * blob. A write updates the column first, then reads the header back, patches the field in memory
 * and stores the whole blob again, which carries the bytes around the field over.
 */
#include "store/measurement_comments.h"

#include "store/blobs.h"
#include "store/database.h"

namespace {

// The header's comment field ends at byte 150.
constexpr std::size_t kHeaderCommentEnd = 151;

}  // namespace

std::u16string ReadMeasurementComment(int measurementId) {
  std::u16string comment;
  Statement st(ResultsDatabase(),
                      FormatStatement("SELECT Comment FROM Measurement WHERE Measurement_ID = %d ", measurementId));
  while (st.Step()) comment = st.IsNull(0) ? std::u16string() : st.ColumnWide(0);
  return comment;
}

std::optional<std::string> ReadMeasurementSafetyHeader(int measurementId) {
  std::optional<std::string> header;
  Statement st(ResultsDatabase(), FormatStatement("SELECT SAFETY_HEADER FROM Measurement  WHERE Measurement_ID = %d ",
                                                         measurementId));
  while (st.Step()) {
    if (st.IsNull(0)) {
      header.reset();
    } else {
      header = st.ColumnBlob(0);
    }
  }
  return header;
}

void WriteMeasurementComment(int measurementId, std::u16string_view comment) {
  ExecNarrowSql("UPDATE Measurement SET Comment = ? WHERE Measurement_ID = ?",
                {std::u16string(comment), measurementId});
  // Bytes count from 0, so a field ending at byte 150 needs 151 bytes: with a 150-byte header only
  // the column changes.
  std::optional<std::string> header = ReadMeasurementSafetyHeader(measurementId);
  // A header without the whole field is not ours to extend.
  if (!header || header->size() < kHeaderCommentEnd) return;
  PutHeaderComment(*header, comment);
  ExecNarrowSql("UPDATE Measurement SET SAFETY_HEADER = ? WHERE Measurement_ID = ?",
                {SqlArg::Blob(header->data(), header->size()), measurementId});
}
