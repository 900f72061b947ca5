#include "mensura/platform/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "mensura/platform/winapp.h"
#include "modal.h"
#include "platform_texts.h"
#include "seams_internal.h"
#include "window_state.h"

using namespace mensura::ui::detail;

namespace {

// Splits "label|p1;p2|label|p||" into labels and patterns; each pattern is
// offered in its own, lower and upper case so that matching ignores case.
std::vector<std::pair<std::string, std::vector<std::string>>> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    std::vector<std::string> patterns;
    const QStringList raw =
        QString::fromUtf8(parts[i + 1].c_str()).split(QRegularExpression("[; ]"), Qt::SkipEmptyParts);
    for (QString p : raw) {
      // "*.*" means every file, names without an extension included; Qt's
      // "*.*" would want a dot in the name.
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
      for (const QString& v : {p, p.toLower(), p.toUpper()}) {
        const std::string s = v.toUtf8().toStdString();
        if (std::find(patterns.begin(), patterns.end(), s) == patterns.end()) patterns.push_back(s);
      }
    }
    if (!patterns.empty()) out.emplace_back(parts[i], patterns);
  }
  return out;
}

// "BMP (*.BMP)" with the patterns Qt filters by in the parentheses.
QString QtNameFilter(const std::string& label, const std::vector<std::string>& patterns) {
  QString text = QString::fromUtf8(label.c_str()).trimmed();
  if (text.endsWith(')')) {
    const qsizetype open = text.lastIndexOf('(');
    if (open >= 0) text = text.left(open).trimmed();
  }
  QStringList list;
  for (const std::string& p : patterns) list << QString::fromUtf8(p.c_str());
  return QStringLiteral("%1 (%2)").arg(text.isEmpty() ? QStringLiteral("*") : text, list.join(' '));
}

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_bOpen(bOpenFileDialog),
      m_strDefExt(lpszDefExt),
      m_strFileName(lpszFileName),
      m_dwFlags(dwFlags),
      m_strFilter(lpszFilter),
      m_pParentWnd(pParentWnd) {}

INT_PTR CFileDialog::DoModal() {
  mensura::ui::test::FileDialogRequest request;
  request.open = m_bOpen != 0;
  request.defaultExtension = m_strDefExt.str();
  request.fileName = m_strFileName.str();
  request.filter = m_strFilter.str();
  request.flags = m_dwFlags;
  request.offered = ParseFilter(m_strFilter.str());
  m_strPathName.Empty();

  std::optional<std::string> answer;
  if (TakeFileDialogAnswer(request, &answer)) {
    if (!answer) return IDCANCEL;
    m_strPathName = *answer;
    return IDOK;
  }
  if (!mensura::ui::EnsureApplication()) return IDCANCEL;

  // Qt's own texts of the dialog ("Open", "Files of type") in the module's language.
  PlatformTextsScope texts;
  WindowState* parent = StateOf(m_pParentWnd);
  QFileDialog dialog(parent ? parent->widget.data() : nullptr);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(m_bOpen && (m_dwFlags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_dwFlags & OFN_OVERWRITEPROMPT));
  // Open dialogs add the default extension only when the name as typed is no
  // file ("target" opens target.bmp, "records" opens records); Qt would add it always.
  if (!m_strDefExt.IsEmpty() && !m_bOpen) dialog.setDefaultSuffix(ToQ(m_strDefExt));
  QStringList filters;
  for (const auto& [label, patterns] : request.offered) filters << QtNameFilter(label, patterns);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // An initial name with wildcards ("*.BMP") only repeats the filter; as a
  // selected name it would narrow the listing further.
  if (!m_strFileName.IsEmpty() && m_strFileName.Find('*') < 0 && m_strFileName.Find('?') < 0)
    dialog.selectFile(ToQ(m_strFileName));
  int result;
  {
    ModalScope scope([&dialog] { dialog.reject(); });
    result = dialog.exec();
  }
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
  QFileInfo chosen(dialog.selectedFiles().front());
  if (m_bOpen && !m_strDefExt.IsEmpty() && !chosen.exists() && chosen.suffix().isEmpty()) {
    const QFileInfo withExtension(chosen.absoluteFilePath() + '.' + ToQ(m_strDefExt));
    if (withExtension.exists()) chosen = withExtension;
  }
  m_strPathName = FromQ(chosen.absoluteFilePath());
  return IDOK;
}

CString CFileDialog::GetPathName() const { return m_strPathName; }
CString CFileDialog::GetFileName() const { return FromQ(QFileInfo(ToQ(m_strPathName)).fileName()); }
CString CFileDialog::GetFileExt() const { return FromQ(QFileInfo(ToQ(m_strPathName)).suffix()); }
CString CFileDialog::GetFileTitle() const { return FromQ(QFileInfo(ToQ(m_strPathName)).completeBaseName()); }
CString CFileDialog::GetFolderPath() const {
  return m_strPathName.IsEmpty() ? CString() : FromQ(QFileInfo(ToQ(m_strPathName)).absolutePath());
}
