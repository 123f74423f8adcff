/*
 * Builds the strip from nested layouts: the picture and a column of words side by side, with a
 * rule below them. Only the heading is kept as a member, because SetTitle can change it later.
 */
#include "ui/header_strip.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/control_makers.h"

namespace rezerv {

namespace {

constexpr int kPictureSide = 32;

}  // namespace

HeaderStrip::HeaderStrip(const char* picture, const QString& title, const QString& text,
                         QWidget* parent)
    : QWidget(parent) {
  // A plain child widget doesn't paint its own background, so the Base colour shows only with auto
  // fill on.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);

  auto* image = new QLabel(this);
  image->setPixmap(QIcon(picture).pixmap(kPictureSide, kPictureSide));
  image->setFixedSize(kPictureSide, kPictureSide);

  heading_ = NewBoldLabel(title, this);

  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  // This stretch and the one after the words centre them vertically, with or without an
  // explanation.
  words->addStretch();
  words->addWidget(heading_);
  if (!text.isEmpty()) {
    auto* explanation = new QLabel(text, this);
    explanation->setWordWrap(true);
    words->addWidget(explanation);
  }
  words->addStretch();

  auto* row = new QHBoxLayout;
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(10);
  row->addWidget(image, 0, Qt::AlignVCenter);
  row->addLayout(words, 1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(row);
  column->addWidget(NewRule(this));
}

void HeaderStrip::SetTitle(const QString& title) { heading_->setText(title); }

}  // namespace rezerv
