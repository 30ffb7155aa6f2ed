#pragma once

// The synthetic name-list reports of the benchmarks, in the Family Roots or
// the PAF layout or as a GEDCOM file, with CR LF line ends: the same seed
// gives the same bytes. Each writer returns how many names a reader should
// extract. The tests take small ones as real-looking reports.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace trevanox::bench {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr char kCtrlZ = 26;

// splitmix64: fast, and good enough to shuffle word lists.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  // True with a chance of per-mille / 1000.
  bool chance(std::uint32_t perMille) { return below(1000) < perMille; }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&words)[N]) {
    return words[below(N)];
  }

 private:
  std::uint64_t state_;
};

inline constexpr std::string_view kSurnames[] = {
    "SMITH",    "JOHNSON",    "WILLIAMS", "BROWN",   "JONES",     "MILLER",   "DAVIS",    "GARCIA",
    "WILSON",   "ANDERSON",   "TAYLOR",   "THOMAS",  "MOORE",     "JACKSON",  "MARTIN",   "LEE",
    "THOMPSON", "WHITE",      "HARRIS",   "CLARK",   "LEWIS",     "ROBINSON", "WALKER",   "YOUNG",
    "ALLEN",    "KING",       "WRIGHT",   "SCOTT",   "HILL",      "GREEN",    "ADAMS",    "BAKER",
    "NELSON",   "CARTER",     "MITCHELL", "ROBERTS", "TURNER",    "PHILLIPS", "CAMPBELL", "PARKER",
    "EVANS",    "EDWARDS",    "COLLINS",  "STEWART", "MORRIS",    "MURPHY",   "COOK",     "ROGERS",
    "PETERSON", "COOPER",     "REED",     "BAILEY",  "BELL",      "KELLY",    "HOWARD",   "WARD",
    "COX",      "RICHARDSON", "WOOD",     "WATSON",  "BROOKS",    "BENNETT",  "GRAY",     "HUGHES",
    "PRICE",    "SANDERS",    "MEYER",    "SCHMIDT", "SCHNEIDER", "FISCHER",  "WEBER",    "BECKER",
    "HOFFMANN", "KOCH",       "OLSEN",    "HANSEN",  "LARSEN",    "NIELSEN",  "DUBOIS",   "LAMBERT",
    "MOREAU",   "FOURNIER",   "ROSSI",    "BIANCHI",
};

// Surnames that carry the characters correction looks for.
inline constexpr std::string_view kOddSurnames[] = {
    "VAN DER BERG",  "DE LA CRUZ",      "MAC DONALD", "ST JOHN",
    "SMITH (JONES)", "MILLER (MULLER)", "?",          "BROWN?",
    "WH?TE",         "HANS^EN",         "MEYER^",     "MILLER/MUELLER",
    "O/BRIEN",       "SCHMIDT/SMITH",   "(UNKNOWN)",  "DAVIS Jr",
    "LEE Sr",        "VON ?",
};

inline constexpr std::string_view kGivenNames[] = {
    "John",      "Mary",     "William",  "Elizabeth", "James",   "Sarah",  "George",
    "Anna",      "Thomas",   "Margaret", "Charles",   "Jane",    "Henry",  "Catherine",
    "Joseph",    "Ann",      "Samuel",   "Martha",    "David",   "Susan",  "Robert",
    "Emma",      "Edward",   "Alice",    "Peter",     "Ellen",   "Johann", "Maria",
    "Friedrich", "Karoline", "Hans",     "Kirsten",   "Pierre",  "Marie",  "Giovanni",
    "Lucia",     "Jacob",    "Hannah",   "Isaac",     "Rebecca", "Ole",    "Ingrid",
};

inline constexpr std::string_view kPlaces[] = {
    "Boston",    "Salem, MA", "York",       "Bristol", "Dublin", "Cork",   "Oslo",     "Bergen",
    "Hamburg",   "Bremen",    "Lyon",       "Paris",   "Genoa",  "Milan",  "Richmond", "Charleston",
    "Provo, UT", "Ogden",     "Albany, NY", "Cardiff", "Leeds",  "Aarhus", "Ribe",     "Utrecht",
};

// The output goes out through one large buffer.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 8192); }
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(std::string_view text) { buffer_.append(text); }
  void put(char c) { buffer_.push_back(c); }
  // Spaces up to the column (counted from the line's start), at least one.
  void padTo(std::size_t column) {
    const std::size_t length = buffer_.size() - lineStart_;
    buffer_.append(length < column ? column - length : 1, ' ');
  }
  void number(std::uint64_t value, int width) {
    char text[24];
    const int n =
        std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
    buffer_.append(text, static_cast<std::size_t>(n));
  }
  void endLine() {
    buffer_.append(kCrLf);
    bytes_ += buffer_.size() - lineStart_;
    if (buffer_.size() >= kFlushAt) {
      flush();
    }
    lineStart_ = buffer_.size();
  }
  void line(std::string_view text) {
    put(text);
    endLine();
  }
  void flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::perror("trevanox-gen-report: write");
      std::exit(1);
    }
    buffer_.clear();
    lineStart_ = 0;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  std::FILE* file_;
  std::string buffer_;
  std::size_t lineStart_ = 0;
  std::uint64_t bytes_ = 0;  // bytes of complete lines
};

struct Goal {
  std::uint64_t names = 1000000;
  std::uint64_t bytes = 40000000;
  bool reached(std::uint64_t names_out, std::uint64_t bytes_out) const {
    return names_out >= names && bytes_out >= bytes;
  }
};

inline void putSurname(Output& out, Random& random) {
  out.put(random.chance(60) ? random.pick(kOddSurnames) : random.pick(kSurnames));
}

inline void putGivenNames(Output& out, Random& random) {
  const std::uint32_t count = random.chance(250) ? 2 + random.below(2) : 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i != 0) {
      out.put(' ');
    }
    out.put(random.pick(kGivenNames));
  }
}

// Family Roots: a 7-column record number, then the name up to the first
// comma; page headers, blank lines and a few odd lines in between.
inline std::uint64_t writeFamilyRoots(Output& out, Random& random, const Goal& goal) {
  std::uint64_t names = 0;
  std::uint64_t record = 0;
  std::uint64_t page = 0;
  while (!goal.reached(names, out.bytes())) {
    ++page;
    // The header lines hold no comma, so they carry no name.
    out.put('\f');
    out.put("Family Roots Name List        Page ");
    out.number(page, 1);
    out.endLine();
    out.line("   ID#  Name                      Born  Place");
    out.line("");
    for (int i = 0; i < 56; ++i) {
      const std::uint32_t roll = random.below(1000);
      if (roll < 15) {
        out.line("");
        continue;
      }
      if (roll < 17) {
        // The comma lies in the skipped columns: the rest of the line is the name.
        out.put("12,");
        out.number(random.below(10000), 4);
        out.put(" ODD, Line  1900  Here");
        out.endLine();
        ++names;
        continue;
      }
      if (roll < 19) {
        // The first comma is the 8th character: an empty name, nothing added.
        out.number(random.below(10000000), 7);
        out.put(", nobody");
        out.endLine();
        continue;
      }
      if (roll < 21) {
        out.line(random.chance(500) ? "a,b" : "      ,");  // shorter than 8 characters
        continue;
      }
      if (roll < 30) {
        out.line("   Continued    --    see next page");  // no comma
        continue;
      }
      record = record % 9999999 + 1;
      out.number(record, 7);
      out.put("  ");
      putSurname(out, random);
      if (random.chance(40)) {
        out.put(std::string_view("   ", 1 + random.below(3)));  // kept as part of the name
      }
      out.put(", ");
      if (!random.chance(30)) {
        putGivenNames(out, random);
      }
      out.padTo(28);
      out.number(1700 + random.below(250), 4);
      out.put("  ");
      out.put(random.pick(kPlaces));
      out.endLine();
      ++names;
    }
  }
  out.put(kCtrlZ);
  return names;
}

// PAF: a lead-in closed by a dash line, name lines whose name ends at two
// spaces in a row, dash blocks as page breaks, and a blank end line.
inline std::uint64_t writePaf(Output& out, Random& random, const Goal& goal) {
  out.line("                 Name List");
  out.line("     Personal Ancestral File  -  sorted by surname");
  out.line("");
  out.line("Name                               Birth  Place");
  out.line("------------------------------------------------------------");
  std::uint64_t names = 0;
  std::uint64_t page = 1;
  while (!goal.reached(names, out.bytes())) {
    for (int i = 0; i < 60; ++i) {
      const std::uint32_t leading = random.chance(100) ? 1 + random.below(4) : 0;
      out.put(std::string_view("    ", leading));
      putSurname(out, random);
      out.put(", ");
      putGivenNames(out, random);
      const std::uint32_t roll = random.below(1000);
      if (roll < 20) {
        // No two spaces in a row: the whole line is the name.
        out.put(' ');
        out.number(1700 + random.below(250), 4);
        out.put(" ");
        out.put(random.pick(kPlaces));
      } else if (roll < 30) {
        out.put(' ');  // a single trailing space stays with the name
      } else {
        out.padTo(28);
        out.put(' ');
        out.number(1700 + random.below(250), 4);
        out.put("  ");
        out.put(random.pick(kPlaces));
      }
      out.endLine();
      ++names;
    }
    // Page break: an indented dash line opens the block (now and then one
    // in column 1), and only a dash in column 1 closes it.
    ++page;
    out.line(random.chance(800) ? "   -------------------------------------------------"
                                : "-------------------------------------------------");
    out.line("");
    out.put("                 Name List                    Page ");
    out.number(page, 1);
    out.endLine();
    out.line("");
    out.line("  SKIPPED, Inside  1900  Block");
    out.line("Name                               Birth  Place");
    out.line("------------------------------------------------------------");
  }
  out.line("");
  // Past the end line: never read.
  out.line("Total names listed:  many");
  out.line("NOT, Read  1900  Anywhere");
  out.line("-----");
  out.line("NOR, This");
  out.put(kCtrlZ);
  return names;
}

// GEDCOM: a header, individuals as a genealogy program exports them (a
// NAME with its GIVN and SURN, events, family links; now and then a second
// NAME, a NAME without slashes, a CONC, a UTF-8 surname), families and a
// source between them, and the trailer.
inline std::uint64_t writeGedcom(Output& out, Random& random, const Goal& goal) {
  out.line("0 HEAD");
  out.line("1 SOUR TREVANOX-BENCH");
  out.line("2 VERS 1.0");
  out.line("2 NAME Benchmark");
  out.line("1 GEDC");
  out.line("2 VERS 5.5.1");
  out.line("2 FORM LINEAGE-LINKED");
  out.line("1 CHAR UTF-8");
  out.line("0 @S1@ SOUR");
  out.line("1 TITL Parish registers");
  out.line("1 NAME Not a person");
  std::uint64_t names = 0;
  std::uint64_t person = 0;
  while (!goal.reached(names, out.bytes())) {
    ++person;
    out.put("0 @I");
    out.number(person, 1);
    out.put("@ INDI");
    out.endLine();
    const std::uint32_t roll = random.below(1000);
    std::string_view surname = random.pick(kSurnames);
    if (roll < 5) {
      surname = "M\xC3\x9CLLER";  // spelled in code page 437 as M, 154, LLER
    } else if (roll < 40) {
      surname = random.chance(500) ? "VAN DER BERG" : "DE LA CRUZ";
    }
    out.put("1 NAME ");
    putGivenNames(out, random);
    if (roll >= 40 && roll < 50) {
      out.endLine();  // no slashes: the SURN gives the name
    } else if (roll >= 50 && roll < 55) {
      out.put(" /");
      out.put(surname.substr(0, 2));
      out.endLine();
      out.put("2 CONC ");
      out.put(surname.substr(2));
      out.put("/");
      out.endLine();
    } else {
      out.put(" /");
      out.put(surname);
      out.put("/");
      out.endLine();
    }
    out.put("2 GIVN ");
    putGivenNames(out, random);
    out.endLine();
    out.put("2 SURN ");
    out.put(surname);
    out.endLine();
    ++names;
    out.put(random.chance(500) ? "1 SEX M" : "1 SEX F");
    out.endLine();
    out.line("1 BIRT");
    out.put("2 DATE ");
    out.number(1 + random.below(28), 1);
    out.put(" MAR ");
    out.number(1700 + random.below(250), 4);
    out.endLine();
    out.put("2 PLAC ");
    out.put(random.pick(kPlaces));
    out.endLine();
    if (random.chance(300)) {
      out.line("1 DEAT Y");
    }
    if (random.chance(150)) {
      out.put("1 NAME ");
      putGivenNames(out, random);
      out.put(" /");
      out.put(random.pick(kSurnames));
      out.put("/");
      out.endLine();
      out.line("2 TYPE married");
      ++names;
    }
    out.put("1 FAMC @F");
    out.number(person / 3 + 1, 1);
    out.put("@");
    out.endLine();
    if (person % 3 == 0) {
      out.put("0 @F");
      out.number(person / 3, 1);
      out.put("@ FAM");
      out.endLine();
      out.put("1 HUSB @I");
      out.number(person - 2, 1);
      out.put("@");
      out.endLine();
      out.line("1 MARR");
    }
  }
  out.line("0 TRLR");
  return names;
}

enum class Layout { FamilyRoots, Paf, Gedcom };

// A whole report in memory, as the generator would write it to a file.
inline std::string generatedReport(Layout layout, const Goal& goal, std::uint64_t seed) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* file = ::open_memstream(&data, &size);
  if (file == nullptr) {
    std::perror("open_memstream");
    std::exit(1);
  }
  {
    Output out(file);
    Random random(seed);
    switch (layout) {
      case Layout::FamilyRoots:
        writeFamilyRoots(out, random, goal);
        break;
      case Layout::Paf:
        writePaf(out, random, goal);
        break;
      case Layout::Gedcom:
        writeGedcom(out, random, goal);
        break;
    }
  }
  std::fclose(file);
  std::string report(data, size);
  std::free(data);
  return report;
}

}  // namespace trevanox::bench
