// The tweet list is not built yet: its fillers list nothing.
#include "app/MainWindow.h"

namespace quillmap {

void MainWindow::ShowIntervalTweets() {}
void MainWindow::ShowWordTweets(int32_t, int32_t, int32_t) {}
void MainWindow::ShowLinkTweets(int32_t, int32_t, int32_t) {}
void MainWindow::ShowTagTweets(int32_t, int32_t, int32_t) {}
void MainWindow::ShowMentionTweets(int32_t, int32_t, int32_t) {}
void MainWindow::ShowUserTweets(int32_t, int32_t, int32_t) {}
void MainWindow::AddTweetViewRow(int32_t) {}

} // namespace quillmap
