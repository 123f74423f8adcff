// render_pictures <scale> <output folder> <picture.svg>...
// Renders each SVG picture at <scale> times its own size into <output folder>/<name>.png, on a
// transparent ground. Exits 1, naming the file, when a picture cannot be read or written.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  bool scale_ok = false;
  const double scale = arguments.size() > 1 ? arguments[1].toDouble(&scale_ok) : 0;
  if (arguments.size() < 4 || !scale_ok || scale <= 0) {
    std::fputs("usage: render_pictures <scale> <output folder> <picture.svg>...\n", stderr);
    return 1;
  }
  const QDir output(arguments[2]);
  for (qsizetype i = 3; i < arguments.size(); ++i) {
    const QString& svg = arguments[i];
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
      std::fprintf(stderr, "render_pictures: cannot read %s\n", qPrintable(svg));
      return 1;
    }
    QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const QString png = output.filePath(QFileInfo(svg).completeBaseName() + QStringLiteral(".png"));
    if (!image.save(png, "PNG")) {
      std::fprintf(stderr, "render_pictures: cannot write %s\n", qPrintable(png));
      return 1;
    }
  }
  return 0;
}
