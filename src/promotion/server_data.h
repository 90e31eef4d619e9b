#pragma once

#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace game {

// The "more games" panel: another game of ours, described by a feed on our
// web server. When the panel starts it checks the connection; online it reads
// the feed, remembers the promoted game's name and identifier in the progress
// store, shows the name and downloads the icon and the start picture, each
// shown as it arrives and kept in the data folder as a JPEG; offline it shows
// the remembered game from those files. One pass a panel: no retry, no
// refresh.
//
// `title` and the two pictures are shown (enabled) only once there is
// something to show. Settings: net.check_url (the connection check),
// promo.feed_url (the feed), store.url (the store in front of
// "/store/apps/details").
class ServerData : public engine::Component {
 public:
  engine::Ref<engine::UiText> title;
  engine::Ref<engine::UiRawImage> image_icon;
  engine::Ref<engine::UiRawImage> image_start;

  ServerData();

  void awake() override;
  void start() override;

  // Opens the promoted game's page at the store, once a game is remembered.
  void btn_open_link();

 private:
  std::string jsonURL;

  engine::Routine check_Internet_Connection();
  engine::Routine GetData(std::string url);
  engine::Routine GetImage(std::string url, std::string type);

  // The remembered game's name in `title` and its cached pictures in the two
  // images; a picture file that cannot be read leaves its image as it was.
  engine::Routine show_remembered_game();
  // The name cut to what the panel shows.
  void show_title(const std::string& name);
  // The remembered identifier when it can name files and addresses; empty
  // when none is remembered or the stored one is unusable (logged).
  [[nodiscard]] std::string remembered_identifier() const;
  [[nodiscard]] std::string cache_file(const std::string& identifier,
                                       const std::string& word) const;
};

}  // namespace game
