// The calibration session on a record file of arbitrary bytes: imported as
// the dialog imports it or strictly as the command-line tool does, then
// estimated in whole and in sub-pixel precision, edited (a row disabled,
// deleted, given an extreme pixel point), committed to a set, stored and
// loaded back into a new session. Nothing may crash or hang, and the
// session keeps its promises: a refused strict import says why and adds no
// row, an estimate that is ok stems from three rows or more and has a
// residual and a row index per pair, a commit agrees with the estimate, and
// the committed set loads back with one row per enabled row.
//
// The first byte chooses the import, the precision and the edits; the rest
// is the file.
// With MENSURA_FUZZ_SEEDS=DIR set, the target writes its seeds instead:
// record files of sample targets (the project's own writer), each behind
// the byte that reads it leniently and the one that reads it strictly.
#include <mensura/calibration.h>
#include <mensura/session.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "fuzz_seeds.h"
#include "sample_target.h"

namespace {

using mensura::session::CalibrationSession;
using mensura::session::Estimate;
using mensura::session::Precision;

void Require(bool ok, const char* promise) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_session: broken promise: %s\n", promise);
  std::abort();
}

void CheckEstimate(const CalibrationSession& session, Precision precision) {
  const Estimate e = session.EstimateCalibration(precision);
  int enabled = 0;
  for (const auto& row : session.Rows()) enabled += row.enabled ? 1 : 0;
  Require(e.rows.size() == static_cast<size_t>(enabled), "one pair per enabled row");
  if (!e.ok) return;
  Require(e.rows.size() >= 3, "an estimate from three rows or more");
  Require(e.residuals.world.size() == e.rows.size() && e.residuals.pixel.size() == e.rows.size(),
          "a residual per pair");
  for (int r : e.rows) Require(r >= 0 && r < session.RowCount(), "row indices within the rows");
  for (size_t i : e.verdict.outliers) Require(i < e.rows.size(), "outliers among the pairs");
  for (int r : e.OutlierRows()) Require(r >= 0 && r < session.RowCount(), "outlier rows within the rows");
  CalibrationSet set;
  Require(session.Commit(set, precision) == e.ok, "a commit that agrees with the estimate");
  Require(set.GetItemCount() == enabled, "one record per enabled row");
}

void RoundTrip(const CalibrationSession& session, Precision precision) {
  CalibrationSet set;
  session.Commit(set, precision);
  CalibrationSet loaded;
  mensura::test::LoadBytes(loaded, mensura::test::StoreBytes(set));  // what the set stored must load
  CalibrationSession again;
  again.LoadFromSet(loaded);
  Require(again.RowCount() == set.GetItemCount(), "a loaded set gives one row per record");
  CheckEstimate(again, precision);
}

void WriteSeed(const std::string& path, char flags, const std::string& text) {
  std::ofstream(path, std::ios::binary) << flags << text;
}

void WriteSeeds(const std::string& dir) {
  using mensura::tools::TargetSpec;
  std::vector<TargetSpec> targets(4, TargetSpec::Default());
  targets[1].columns = 3;  // three points, the fewest an estimate takes
  targets[1].rows = 1;
  targets[2].columns = 2;
  targets[2].rows = 2;
  targets[3].transform.angle = 2.5;
  targets[3].transform.scaleX = 1e-3;
  int n = 0;
  for (const TargetSpec& target : targets)
    for (char flags : {'\0', '\1'})
      WriteSeed(dir + "/seed" + std::to_string(n++), flags, mensura::tools::RecordFileText(target));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  CalibrationSession session;
  if (flags & 1) {
    std::string error;
    if (!session.ImportStrict(in, "fuzz.txt", error)) {
      Require(!error.empty(), "a refused import says why");
      Require(session.RowCount() == 0, "a refused import adds no row");
      return 0;
    }
  } else {
    Require(session.ImportLenient(in) == session.RowCount(), "the rows imported are counted");
  }
  const Precision precision = flags & 2 ? Precision::kSubPixel : Precision::kWholePixels;
  CheckEstimate(session, precision);
  if (session.RowCount() == 0) return 0;
  // Edits on the row the flags pick.
  const int row = static_cast<int>(flags >> 4) % session.RowCount();
  if (flags & 4) session.SetEnabled(row, false);
  if (flags & 8) {
    const double far = flags & 0x10 ? std::numeric_limits<double>::max() : -1e12;
    session.SetPixel(row, far, -far);
  }
  if ((flags & 0x0C) == 0x0C) session.DeleteRow(row);
  Require(!session.DeleteRow(session.RowCount()) && !session.SetEnabled(-1, true), "bad indices are refused");
  CheckEstimate(session, precision);
  RoundTrip(session, precision);
  return 0;
}
