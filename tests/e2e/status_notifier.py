"""A StatusNotifier desktop on a private D-Bus session bus, for the desktop tests: the bus
(dbus-daemon), a small watcher that is its own host (or, as on KDE Plasma, a watcher and a
panel that is the host in a process of its own), and a client that reads and clicks the items
as a panel does.

Run as a program (`status_notifier.py ADDRESS [watcher|host]`), it is the watcher and host: it
owns org.kde.StatusNotifierWatcher on the bus at ADDRESS and serves until it is ended. With
`watcher` it is the watcher alone, which goes on counting a host whose name has gone, as
Plasma's does; with `host`, a host alone (org.kde.StatusNotifierHost-<pid>) that registers
with the watcher.
"""

import os
import subprocess
import sys
import time

import e2e_support as e2e
from e2e_support import kvdemo

e2e.find_debian_module("dbus")
import dbus  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"

# What the watcher tells about itself; Qt reads the properties through it.
WATCHER_XML = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""


def serve(address, role="both"):
    """The watcher and host (or the one `role` names), until the process is ended."""
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    host = f"org.kde.StatusNotifierHost-{os.getpid()}"
    if role == "host":
        name = dbus.service.BusName(host, bus)
        bus.get_object(WATCHER, WATCHER_PATH).RegisterStatusNotifierHost(host, dbus_interface=WATCHER)
        GLib.MainLoop().run()
        del name
        return

    class Watcher(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, WATCHER_PATH)
            self.items = []
            self.hosts = []

        @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            # A bus name (the item at the usual path), or a path on the caller's connection.
            name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            item = name + path
            if item not in self.items:
                self.items.append(item)
                self.StatusNotifierItemRegistered(item)

        @dbus.service.method(WATCHER, in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            if service not in self.hosts:
                self.hosts.append(service)
                self.StatusNotifierHostRegistered()

        @dbus.service.signal(WATCHER, signature="s")
        def StatusNotifierItemRegistered(self, item):
            pass

        @dbus.service.signal(WATCHER)
        def StatusNotifierHostRegistered(self):
            pass

        @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return self.GetAll(interface)[name]

        @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                    "IsStatusNotifierHostRegistered": dbus.Boolean(bool(self.hosts)),
                    "ProtocolVersion": dbus.Int32(0)}

        @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
        def Introspect(self):
            return WATCHER_XML

    watcher = Watcher()
    names = [dbus.service.BusName(WATCHER, bus)]
    if role == "both":
        # The host is this process too, under a host's name of its own.
        names.append(dbus.service.BusName(host, bus))
        watcher.RegisterStatusNotifierHost(host)
    GLib.MainLoop().run()
    del names


class StatusNotifierDesktop:
    """A private session bus with a StatusNotifier watcher and host on it; with `plasma`, as
    two processes (the watcher outlives the host); with `started` false, the bus alone until
    start_watcher. A failed start stops whatever it had started."""

    def __init__(self, plasma=False, started=True):
        self.daemon = self.watcher = self.host = None
        self.plasma = plasma
        try:
            self.daemon, self.address = e2e.start_session_bus()
            self.bus = dbus.bus.BusConnection(self.address)
            if started:
                self.start_watcher()
        except BaseException:
            self.stop()
            raise

    def _serve(self, role):
        return subprocess.Popen([sys.executable, __file__, self.address, role], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL)

    def start_watcher(self):
        """Starts the watcher and host; returns once the watcher owns its name and counts the
        host."""
        self.watcher = self._serve("watcher" if self.plasma else "both")
        kvdemo.wait_for(lambda: self.bus.name_has_owner(WATCHER), kvdemo.START_BOUND, "the StatusNotifier watcher", self.watcher)
        if self.plasma:
            self.host = self._serve("host")
            kvdemo.wait_for(self.host_registered, kvdemo.START_BOUND, "the StatusNotifier host", self.host)

    def host_registered(self):
        """What the watcher answers when asked whether a host is there."""
        watcher = self.bus.get_object(WATCHER, WATCHER_PATH)
        return bool(watcher.Get(WATCHER, "IsStatusNotifierHostRegistered", dbus_interface=PROPERTIES))

    def host_names(self):
        return [n for n in self.bus.list_names() if str(n).startswith("org.kde.StatusNotifierHost-")]

    def stop_host(self):
        """Ends the panel that is the host, as plasmashell that crashes; returns once its name
        is gone. The watcher stays and goes on counting it."""
        kvdemo.stop_process(self.host)
        kvdemo.wait_for(lambda: not self.host_names(), kvdemo.START_BOUND, "the host's name to go")

    def stop_watcher(self):
        """Ends the watcher and host (as a panel that crashes); returns once its name is gone."""
        if self.watcher is not None and self.watcher.poll() is None:
            self.watcher.terminate()
            self.watcher.wait(kvdemo.START_BOUND)
        kvdemo.wait_for(lambda: not self.bus.name_has_owner(WATCHER), kvdemo.START_BOUND, "the watcher's name to go")

    def items(self):
        """The items registered with the watcher: (bus name, object path) pairs."""
        watcher = self.bus.get_object(WATCHER, WATCHER_PATH)
        names = watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPERTIES)
        return [(str(i[:i.index("/")]), str(i[i.index("/"):])) for i in names]

    def wait_item(self, process=None):
        """The one item registered, once it is there."""
        return kvdemo.wait_for(lambda: self.items(), kvdemo.START_BOUND, "the tray item to register", process)[0]

    def item_properties(self, item):
        name, path = item
        return self.bus.get_object(name, path).GetAll(ITEM, dbus_interface=PROPERTIES)

    def activate(self, item):
        """A click on the item, as a panel sends it."""
        name, path = item
        self.bus.get_object(name, path).Activate(0, 0, dbus_interface=ITEM)

    def menu_entries(self, item):
        """The labels of the item's menu and their ids, top to bottom."""
        name, _ = item
        menu = self.bus.get_object(name, self.item_properties(item)["Menu"])
        _, (_, _, children) = menu.GetLayout(0, -1, ["label"], dbus_interface=MENU)
        return [(str(props.get("label", "")), int(entry_id)) for entry_id, props, _ in children]

    def click_menu_entry(self, item, label):
        """Chooses the entry `label` of the item's menu, as a panel does: the menu is about to
        be shown, then the entry is clicked."""
        name, _ = item
        menu = self.bus.get_object(name, self.item_properties(item)["Menu"])
        menu.AboutToShow(0, dbus_interface=MENU)
        ids = [i for text, i in self.menu_entries(item) if text == label]
        if not ids:
            raise AssertionError(f"no entry {label!r} in {self.menu_entries(item)}")
        menu.Event(ids[0], "clicked", dbus.String("", variant_level=1), dbus.UInt32(int(time.time())),
                   dbus_interface=MENU)

    def stop(self):
        for proc in (self.host, self.watcher, self.daemon):
            kvdemo.stop_process(proc)


if __name__ == "__main__":
    serve(*sys.argv[1:3])
