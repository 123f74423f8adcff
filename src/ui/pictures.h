/*
 * Gives the resource paths of the pictures as compile-time strings, so that a misspelt constant
 * stops the build, while a misspelt path in a literal would only leave an icon empty at run time.
 * The ":/" at the start makes Qt look in its resource system instead of on disk. Because the
 * arrays are inline, the sources that include them share one object for each path.
 */
#pragma once
// The program's own pictures (resources/resources.qrc): the buttons, the header strips and the
// about window.

namespace rezerv::pictures {

inline constexpr char kAbout[] = ":/pictures/about.svg";
inline constexpr char kAboutPicture[] = ":/pictures/about_picture.svg";
inline constexpr char kAdd[] = ":/pictures/add.svg";
inline constexpr char kBackup[] = ":/pictures/backup.svg";
inline constexpr char kCheck[] = ":/pictures/check.svg";
inline constexpr char kClose[] = ":/pictures/close.svg";
inline constexpr char kDelete[] = ":/pictures/delete.svg";
inline constexpr char kDirectory[] = ":/pictures/directory.svg";
inline constexpr char kDown[] = ":/pictures/down.svg";
inline constexpr char kEdit[] = ":/pictures/edit.svg";
inline constexpr char kFolder[] = ":/pictures/folder.svg";
inline constexpr char kLog[] = ":/pictures/log.svg";
inline constexpr char kNewFolder[] = ":/pictures/new_folder.svg";
inline constexpr char kNetwork[] = ":/pictures/network.svg";
inline constexpr char kOk[] = ":/pictures/ok.svg";
inline constexpr char kOnOff[] = ":/pictures/on_off.svg";
inline constexpr char kPlanned[] = ":/pictures/planned.svg";
inline constexpr char kRun[] = ":/pictures/run.svg";
inline constexpr char kSave[] = ":/pictures/save.svg";
inline constexpr char kSettings[] = ":/pictures/settings.svg";
inline constexpr char kUncheck[] = ":/pictures/uncheck.svg";
inline constexpr char kUp[] = ":/pictures/up.svg";

}  // namespace rezerv::pictures
