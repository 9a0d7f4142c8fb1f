// The section's links by record, gathered in one pass over its families and person blocks. The
// blocks are resolved as they are read and kept in a compact form of their own, so that the
// section's views and lines are never all held at once (docs/performance.md, "The linked page
// with the section and the records' other lines").
#include "genlist/section_links.h"

#include "genlist/reader.h"

namespace genlist {

// Takes each block as it is read: resolves it and keeps what the entries read of it.
class SectionLinks::Builder : public SectionBlocks {
 public:
  Builder(SectionLinks& out, const SectionLookup& lookup, Diagnostics& diag)
      : out_(out), resolver_(lookup, kInputName, diag) {
    // A family block takes some tens of bytes; room for as many spares most of the copying.
    out_.families_.reserve(out_.bytes_.size() / 64);
  }
  void family(const SectionFamily& f, std::span<const SectionId> children) override {
    const ResolvedFamily r = resolver_.family(f, children, out_.children_);
    Family& kept = out_.families_.emplace_back();
    kept.husband = r.husband;
    kept.wife = r.wife;
    kept.first_child = static_cast<std::uint32_t>(r.first_child);
    kept.child_count = static_cast<std::uint32_t>(r.child_count);
    kept.text[0] = text(f.marriage_date);
    kept.text[1] = text(f.marriage_place);
    kept.text[2] = text(f.divorce_date) | (f.divorced ? kDivorced : 0);
  }
  void person(const SectionPerson& p) override {
    out_.people_.push_back({text(p.name_suffix), text(p.nickname), text(p.burial_date)});
    out_.person_records_.push_back(resolver_.person(p));
  }
  void finish() { resolver_.finish(); }

 private:
  std::uint64_t text(std::string_view t) const {
    if (t.empty()) return 0;
    return static_cast<std::uint64_t>(t.data() - out_.bytes_.data()) |
           (static_cast<std::uint64_t>(t.size()) << kSizeShift);
  }
  SectionLinks& out_;
  SectionResolver resolver_;
};

SectionLinks::SectionLinks(std::string_view bytes, std::uint64_t first_line, std::size_t count,
                           const SectionLookup& lookup, Diagnostics& diag)
    : bytes_(bytes) {
  {
    Builder builder(*this, lookup, diag);
    read_kvr_section(bytes, first_line, kInputName, diag, builder);
    builder.finish();
  }
  if (empty()) return;
  by_record_.resize(count + 1);
  for (std::size_t i = 0; i < person_records_.size(); ++i) {
    const std::uint32_t r = person_records_[i];
    if (r != 0) by_record_[r - 1].person = static_cast<std::uint32_t>(i + 1);
  }
  // The partners' families by counting: two passes over the families, each family once.
  for (const Family& f : families_) {
    if (f.husband != 0) ++by_record_[f.husband].first_family;
    if (f.wife != 0) ++by_record_[f.wife].first_family;
  }
  for (std::size_t n = 0; n < count; ++n) {
    by_record_[n + 1].first_family += by_record_[n].first_family;
  }
  partner_.resize(by_record_[count].first_family);
  std::vector<std::uint32_t> next(count);
  for (std::size_t n = 0; n < count; ++n) next[n] = by_record_[n].first_family;
  for (std::size_t i = 0; i < families_.size(); ++i) {
    const Family& f = families_[i];
    const auto number = static_cast<std::uint32_t>(i);
    if (f.husband != 0) partner_[next[f.husband - 1]++] = number;
    if (f.wife != 0) partner_[next[f.wife - 1]++] = number;
    for (const std::uint32_t c : children(i)) {
      if (by_record_[c - 1].child_of == kNoFamily) by_record_[c - 1].child_of = number;
    }
  }
}

}  // namespace genlist
