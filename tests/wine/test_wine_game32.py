"""The real game client is a 32-bit program: in a 32-bit prefix (WINEARCH=win32, which needs
wine32), the launcher reads the installer record and the 32-bit test game runs and sees the
realmlist. Skipped, with the reason, where wine32 or the 32-bit cross compiler is missing."""

import wine_support as wine


class WineGame32(wine.WineTestCase):
    arch = "win32"

    def test_first_start_takes_the_installer_record_and_the_32_bit_game_sees_the_realmlist(self):
        # A 32-bit prefix has no Wow6432Node: the record stands under its own name.
        self.check_first_start("Software\\\\Blizzard Entertainment\\\\World of Warcraft")


if __name__ == "__main__":
    wine.main("win32")
