'''A stand-in for fprintd, the fingerprint service, as a python-dbusmock template.

It serves the manager and one reader with the methods the program calls
(GetDevices, GetDefaultDevice, ListEnrolledFingers, Claim, Release,
VerifyStart, VerifyStop, the reader's properties) and keeps fprintd's rules
about claiming: a second Claim is refused, Release and VerifyStart need a
claim, VerifyStop needs a running check.

The test drives it through the mock interface (org.freedesktop.DBus.Mock) on
the manager object:
  Configure(a{sv})  reader (b), enrolled (as), scan_type (s), claim_error (s),
                    start_error (s), hang (b: the manager never answers),
                    hold_stop (b: VerifyStop is taken and left unanswered
                    until AnswerHeld()); also takes the service name back
                    after Vanish()
  Scan(s, b)        emits VerifyStatus(result, done) from the reader
  AnswerHeld()      answers the VerifyStop calls held so far
  Vanish()          gives up the service name, as when fprintd exits
  Reader()          a{sv}: claimed, verifying, claims, releases, verify_starts,
                    verify_stops, stops_held, claim_user, finger
'''

import dbus

from dbusmock import MOCK_IFACE, get_object

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

DEVICE_PATH = '/net/reactivated/Fprint/Device/0'
DEVICE_IFACE = 'net.reactivated.Fprint.Device'
ERROR = 'net.reactivated.Fprint.Error.'

# One reader per stand-in process.
READER = {}
# The answers of VerifyStop calls held back: (ok, error) pairs.
HELD_STOPS = []


def fail(name, message):
    raise dbus.exceptions.DBusException(message, name=ERROR + name)


def reset_counts():
    READER.update(claimed=False, verifying=False, claims=0, releases=0, verify_starts=0,
                  verify_stops=0, claim_user='', finger='')


def configure(settings):
    READER.update(present=bool(settings.get('reader', True)),
                  enrolled=[str(f) for f in settings.get('enrolled', ['right-index-finger'])],
                  scan_type=str(settings.get('scan_type', 'press')),
                  claim_error=str(settings.get('claim_error', '')),
                  start_error=str(settings.get('start_error', '')),
                  hang=bool(settings.get('hang', False)),
                  hold_stop=bool(settings.get('hold_stop', False)))
    reset_counts()


def list_enrolled_fingers(_self, _username):
    if not READER['enrolled']:
        fail('NoEnrolledPrints', 'Failed to discover prints')
    return dbus.Array(READER['enrolled'], signature='s')


def claim(_self, username):
    if READER['claim_error']:
        fail(READER['claim_error'], 'Device was already claimed')
    if READER['claimed']:
        fail('AlreadyInUse', 'Device was already claimed')
    READER.update(claimed=True, claim_user=str(username))
    READER['claims'] += 1


def release(_self):
    if not READER['claimed']:
        fail('ClaimDevice', 'Device was not claimed before use')
    READER.update(claimed=False, verifying=False)
    READER['releases'] += 1


def verify_start(_self, finger):
    if not READER['claimed']:
        fail('ClaimDevice', 'Device was not claimed before use')
    if READER['verifying']:
        fail('AlreadyInUse', 'Verification already in progress')
    if READER['start_error']:
        fail('Internal', READER['start_error'])
    if not READER['enrolled']:
        fail('NoEnrolledPrints', 'No fingerprints enrolled')
    READER.update(verifying=True, finger=str(finger))
    READER['verify_starts'] += 1


def verify_stop(_self):
    if not READER['verifying']:
        fail('NoActionInProgress', 'No verification in progress')
    READER['verifying'] = False
    READER['verify_stops'] += 1


def answer_stop(ok, error):
    try:
        verify_stop(None)
    except dbus.exceptions.DBusException as e:
        error(e)
        return
    ok()


# Defined here, not at the top level: the template's top-level service
# methods go to the manager object.
def make_verify_stop():
    @dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='', async_callbacks=('ok', 'error'))
    def VerifyStop(_self, ok, error):  # pylint: disable=invalid-name
        if READER['hold_stop']:
            HELD_STOPS.append((ok, error))
            return
        answer_stop(ok, error)
    return VerifyStop


def load(mock, parameters):
    configure(parameters or {})
    mock.AddObject(DEVICE_PATH, DEVICE_IFACE,
                   {'name': dbus.String('Stand-in reader', variant_level=1),
                    'num-enroll-stages': dbus.Int32(5, variant_level=1),
                    'scan-type': dbus.String(READER['scan_type'], variant_level=1),
                    'finger-present': dbus.Boolean(False, variant_level=1),
                    'finger-needed': dbus.Boolean(False, variant_level=1)},
                   [('ListEnrolledFingers', 's', 'as', list_enrolled_fingers),
                    ('Claim', 's', '', claim),
                    ('Release', '', '', release),
                    ('VerifyStart', 's', '', verify_start),
                    ('VerifyStop', '', '', verify_stop)])
    # VerifyStop answers through callbacks, so that it can be held back.
    get_object(DEVICE_PATH).methods[DEVICE_IFACE]['VerifyStop'] = ('', '', None, make_verify_stop())


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='ao',
                     async_callbacks=('ok', 'error'))
def GetDevices(_self, ok, error):
    if READER['hang']:
        return
    ok(dbus.Array([dbus.ObjectPath(DEVICE_PATH)] if READER['present'] else [], signature='o'))


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='o',
                     async_callbacks=('ok', 'error'))
def GetDefaultDevice(_self, ok, error):
    if READER['hang']:
        return  # never answers
    if not READER['present']:
        error(dbus.exceptions.DBusException('No devices available', name=ERROR + 'NoSuchDevice'))
        return
    ok(dbus.ObjectPath(DEVICE_PATH))


@dbus.service.method(MOCK_IFACE, in_signature='a{sv}', out_signature='')
def Configure(self, settings):
    configure(settings)
    get_object(DEVICE_PATH).props[DEVICE_IFACE]['scan-type'] = dbus.String(READER['scan_type'], variant_level=1)
    bus = self.bus_name.get_bus()
    if not bus.name_has_owner(BUS_NAME):
        bus.request_name(BUS_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='')
def Scan(_self, result, done):
    if not READER['verifying']:
        raise dbus.exceptions.DBusException('the reader is not verifying',
                                            name='org.freedesktop.DBus.Mock.NotVerifying')
    get_object(DEVICE_PATH).EmitSignal(DEVICE_IFACE, 'VerifyStatus', 'sb', [result, done])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def AnswerHeld(_self):
    while HELD_STOPS:
        answer_stop(*HELD_STOPS.pop(0))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def Vanish(self):
    self.bus_name.get_bus().release_name(BUS_NAME)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a{sv}')
def Reader(_self):
    return dbus.Dictionary({
        'claimed': dbus.Boolean(READER['claimed']),
        'verifying': dbus.Boolean(READER['verifying']),
        'claims': dbus.Int32(READER['claims']),
        'releases': dbus.Int32(READER['releases']),
        'verify_starts': dbus.Int32(READER['verify_starts']),
        'verify_stops': dbus.Int32(READER['verify_stops']),
        'stops_held': dbus.Int32(len(HELD_STOPS)),
        'claim_user': dbus.String(READER['claim_user']),
        'finger': dbus.String(READER['finger']),
    }, signature='sv')
