#include "ui/about_form.h"

#include <QPushButton>
#ifdef REZERV_SVG_PICTURES
#include <QSvgWidget>
#else
#include <QLabel>
#include <QPixmap>
#endif

#include "ui/dialog_frame.h"
#include "ui/pictures.h"

namespace rezerv {

namespace {

constexpr QSize kButtonSize(76, 26);
constexpr int kButtonMargin = 8;

}  // namespace

TAboutForm::TAboutForm() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
  NameDialog(this, "TAboutForm", {});

#ifdef REZERV_SVG_PICTURES
  auto* picture = new QSvgWidget(QString::fromUtf8(pictures::kAboutPicture), this);
#else
  // A build without Qt SVG has the picture as a PNG of its own size under the same name.
  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap(QString::fromUtf8(pictures::kAboutPicture)));
#endif
  picture->setObjectName(QStringLiteral("Image1"));
  const QSize size = picture->sizeHint();
  setFixedSize(size);
  picture->setGeometry(rect());

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setFlat(true);
  ok->setGeometry(QRect(QPoint(size.width() - kButtonSize.width() - kButtonMargin,
                               size.height() - kButtonSize.height() - kButtonMargin),
                        kButtonSize));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace rezerv
