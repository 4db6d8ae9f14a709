// The record writer alone: one record of each common shape into a buffer,
// and the records of the longest report (the write sequence of
// bench/worst_case.deck: reflection entries and their group lines, the
// matrix blocks of both tests, headings and separators) through a
// ReportFile connected to /dev/null, and through the plain interpreter
// (putRecords without the field memo, as appendRecords writes and the test
// ReportBytes.UsualRecordsAgreeWithFieldEditingAsTable compares) into a
// buffer that is never written out.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cellan/files.hpp"
#include "io/record_writer.hpp"
#include "program/file_connections.hpp"
#include "cellan/format.hpp"

namespace {

constexpr const char* kEntry = "(5X,I5,5X,I3,5X,I3,5X,I3,5X,F10.5,5X,F7.4)";
constexpr const char* kBlockRow = "(3X,F5.2,3X,F5.2,3X,F5.2,10X,F10.4,3X,F10.4,3X,F10.4)";

template <typename Write>
void oneRecord(benchmark::State& state, Write write) {
  std::vector<char> buffer(4096);
  std::int32_t i = 1;
  for (auto _ : state) {
    char* end = write(buffer.data(), i);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    i = i % 2000 + 1;
  }
}

void BM_OneReflectionEntry(benchmark::State& state) {
  oneRecord(state, [](char* out, std::int32_t i) {
    return cellan::putRecords(out, kEntry, {i, std::int32_t{-3}, std::int32_t{12}, std::int32_t{-7}, 1.234567f, 38.04213f});
  });
}

void BM_OneMatrixBlockRow(benchmark::State& state) {
  oneRecord(state, [](char* out, std::int32_t i) {
    const float m = static_cast<float>(i % 3 - 1);
    return cellan::putRecords(out, kBlockRow, {m, 0.0f, 1.0f, 3.8401f, 3.8401f, 120.0f});
  });
}

void BM_OneHeading(benchmark::State& state) {
  oneRecord(state, [](char* out, std::int32_t) {
    return cellan::putRecords(out, "(' THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ')", {});
  });
}

// The plain writer: every record through the general interpreter, no
// field memo, into memory.
class PlainReport {
 public:
  PlainReport() : buffer_(1 << 20) {}
  void writeRecord(const cellan::RecordFormat& format, std::initializer_list<cellan::OutputItem> items = {}) {
    used_ = static_cast<std::size_t>(cellan::putRecords(buffer_.data() + used_, format, items) - buffer_.data());
  }
  void flush() { used_ = 0; }

 private:
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

template <typename Report>
void writeSeparator(Report& report) {
  report.writeRecord("(80X)");
  report.writeRecord("(' ****************************************************************************** ')");
  report.writeRecord("(80X)");
}

// The records of the longest report, in the proportions of the worst case:
// 800 reflection entries in 27 groups, 24 matrix blocks of the multiplicity
// test and 96 of the Buerger test, and the headings around them.
template <typename Report>
void writeLongestReport(Report& report) {
  report.writeRecord("(' ',20A4)", {std::string_view("SILICON, F CUBE, EVERY PHASE AT MATRIX RANGE 2")});
  report.writeRecord("(' X-RAY WAVELENGTH: ',F8.6)", {0.7107f});
  report.writeRecord("(' H MAXIMUM',I3,5X,'K MAXIMUM',I3,5X,' L MAXIMUM',I3)", {9, 9, 9});
  writeSeparator(report);
  report.writeRecord("('   >>>  MULTIPLICITY TEST   <<<',/)");
  report.writeRecord("(17X,'H',7X,'K',7X,'L',10X,'D',10X,'THETA')");
  float d = 3.13542f, theta = 6.5076f;
  for (std::int32_t i = 1; i <= 800; ++i) {
    report.writeRecord(kEntry, {i, i % 19 - 9, i % 17 - 8, i % 13 - 6, d, theta});
    if (i % 30 == 0) {
      report.writeRecord("(I3,' H K L CORRESPOND  TO THE SAME D NUMBER ',I3)", {30, i / 30});
      report.writeRecord("(80X)");
      d *= 0.97f;
      theta *= 1.02f;
    }
  }
  writeSeparator(report);
  for (int block = 0; block < 120; ++block) {
    const bool buerger = block >= 24;
    report.writeRecord(buerger ? cellan::RecordFormat("(' THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ')")
                               : cellan::RecordFormat("(' THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ')"));
    const float m = static_cast<float>(block % 3 - 1);
    report.writeRecord(kBlockRow, {m, 0.0f, 1.0f, 3.8401f, 3.8401f, 3.8401f});
    report.writeRecord(kBlockRow, {0.0f, -m, 1.0f, 120.0f, 90.0f, 120.0f});
    report.writeRecord("(3X,F5.2,3X,F5.2,3X,F5.2)", {0.0f, 0.0f, 1.0f});
    if (buerger) report.writeRecord("(' THE DEVIATION OF THIS CELL IS ',F6.2,'DEGREES')", {60.0f});
  }
  report.writeRecord("(I5,' MATRICES HAVE BEEN TESTED')", {3480});
}

void BM_LongestReportRecords(benchmark::State& state) {
  cellan::DeckFile noDeck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, "/dev/null", noDeck);
  for (auto _ : state) {
    writeLongestReport(report);
    report.flush();
  }
  state.SetItemsProcessed(state.iterations() * 1470);  // records
}

void BM_LongestReportRecordsPlain(benchmark::State& state) {
  PlainReport report;
  for (auto _ : state) {
    writeLongestReport(report);
    report.flush();
  }
  state.SetItemsProcessed(state.iterations() * 1470);  // records
}

}  // namespace

BENCHMARK(BM_OneReflectionEntry)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OneMatrixBlockRow)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OneHeading)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LongestReportRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongestReportRecordsPlain)->Unit(benchmark::kMicrosecond);
