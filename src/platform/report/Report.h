#pragma once

#include "platform/report/DataSource.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportDefinition.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace report {

// The report's value request for a [variable]: Value comes in as the variable's declared
// default (empty when undeclared) and goes out as what is printed.
using GetValueEvent = std::function<void(const QString& VarName, rtl::Variant& Value)>;

// A banded report: a definition, the data sources it reads by name, and the preparation
// that lays its bands out on pages.
class Report {
 public:
  Report() = default;
  explicit Report(ReportDefinition definition);

  const ReportDefinition& Definition() const { return *definition_; }
  // Editing the definition starts from a copy, so pages prepared before keep theirs.
  ReportDefinition& EditDefinition();
  void SetDefinition(ReportDefinition definition);

  // The sources are not owned and must outlive Prepare. A null source removes the name.
  void SetDataSource(const QString& name, const IReportDataSource* source);
  void SetDataSource(const IReportDataSource* source) { SetDataSource(source->Name(), source); }
  const IReportDataSource* DataSource(const QString& name) const;

  GetValueEvent OnGetValue;

  // The moment [DATE] and [TIME] show; by default the moment Prepare starts.
  void SetNow(rtl::TDateTime now) { fixedNow_ = now; }

  // Lays the report out afresh. Errors of the sources (an unknown field, a closed dataset)
  // and of the definition (an unknown source, a condition that does not parse) reach the
  // caller; nothing is kept of a failed preparation.
  std::shared_ptr<const PreparedReport> Prepare() const;

 private:
  std::shared_ptr<ReportDefinition> definition_ = std::make_shared<ReportDefinition>();
  QHash<QString, const IReportDataSource*> sources_;
  double fixedNow_ = -1;
};

}  // namespace report
