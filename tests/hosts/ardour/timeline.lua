-- Drives Ardour without its window (ardour7-lua) around the installed
-- plug-in in Timeline mode: a session with a MIDI track for each plug-in
-- format, each holding the plug-in, no notes. The plug-in follows the
-- session's play head.
--
-- ardour7-lua timeline.lua export SESSION_FOLDER LV2_FOLDER VST3_FOLDER SNAPSHOT...
--   Makes the session and saves a snapshot for each SNAPSHOT, for
--   ardour7-export to export: NAME/FORMAT/RATE/HH:MM:SS:FF/START/END
--     FORMAT  LV2 or VST3: the track that plays (the other one is inactive)
--     RATE    Frame Rate's item index: 0 23.976, 1 24, 2 25, 3 29.97 DF,
--             4 29.97, 5 30
--     HH:MM:SS:FF  Point IN, the time at the timeline's start
--     START, END   the session range (samples), which an export covers
--
-- ardour7-lua timeline.lua transport SESSION_FOLDER LV2_FOLDER VST3_FOLDER LV2_TRACK VST3_TRACK flag=FILE
--   Makes the session on a JACK server, waits for FILE, then rolls from the
--   start, locates while rolling, plays a loop range several times, stops,
--   locates while stopped; two seconds later, waits for FILE-recorded and
--   closes. TRACK: RATE/HH:MM:SS:FF/STOPPED, STOPPED While Stopped's index
--   (0 Silent, 1 Still Frame).
--
-- Every line starting with "RESULT " is for the test script to read.

local action, folder, lv2Folder, vst3Folder = arg[1], arg[2], arg[3], arg[4]

local rate = 48000
local sessionName = "timeline"
local pluginName = "Tovi LTC Generator"
-- Not "LTC": Ardour names its own timecode ports so.
local function trackName (format) return "Timecode " .. format end

local function result (...)
	io.stdout:write ("RESULT " .. table.concat ({ ... }, " ") .. "\n")
	io.stdout:flush ()
end

local function waitForProcessing ()
	assert (ARDOUR.LuaAPI.wait_for_process_callback (2, 10000), "the engine does not run")
end

local function startEngine (backendName)
	-- The second argument names Ardour's client on a JACK server.
	local backend = AudioEngine:set_backend (backendName, "ardour", "")
	assert (backend, "no back-end " .. backendName)
	if backendName == "None (Dummy)" then
		backend:set_device_name ("Silence")
		backend:set_sample_rate (rate)
		backend:set_buffer_size (1024)
	end
	assert (AudioEngine:start (false) == 0, "the audio engine does not start")
	assert (AudioEngine:running ())
	return backend
end

-- The plug-in as Ardour lists it, which must be the installed one.
local function findPlugin (format)
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.name == pluginName and info.type == ARDOUR.PluginType[format] then
			-- Ardour gives no path for LV2 plug-ins; LV2_PATH, which names only
			-- the package's folder, says where lilv found it.
			if format == "VST3" then
				assert (info.path:sub (1, #vst3Folder) == vst3Folder,
					"Ardour lists the VST3 from " .. info.path .. ", not from " .. vst3Folder)
			end
			return info
		end
	end
	error ("Ardour does not list the " .. format .. " plug-in " .. pluginName)
end

-- The parameters' ranges, as the plug-in declares them: a VST3 host hands
-- over every value as 0 ... 1 of its range, an LV2 host in its own units.
local ranges = { ["Point IN Hours"] = { 0, 23 }, ["Point IN Minutes"] = { 0, 59 }, ["Point IN Seconds"] = { 0, 59 },
	["Point IN Frames"] = { 0, 29 }, ["Frame Rate"] = { 0, 5 }, ["Mode"] = { 0, 1 }, ["While Stopped"] = { 0, 1 } }

local function controlsOf (route)
	local controls = {}
	local automatable = route:nth_plugin (0):to_insert ():to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if not control:isnil () then
			controls[control:desc ().label] = control
		end
	end
	for name in pairs (ranges) do
		assert (controls[name], "the plug-in has no control " .. name)
	end
	return controls
end

-- Ardour hands a new value to the plug-in in its next process cycle.
local function set (format, controls, name, value)
	local range = ranges[name]
	if format == "VST3" then
		value = (value - range[1]) / (range[2] - range[1])
	end
	controls[name]:set_value (value, PBD.GroupControlDisposition.NoGroup)
	waitForProcessing ()
end

-- Timeline mode, a frame rate, Point IN (HH:MM:SS:FF) and While Stopped.
local function setUp (format, route, choice, pointIn, stopped)
	local controls = controlsOf (route)
	local h, m, s, f = pointIn:match ("^(%d+):(%d+):(%d+):(%d+)$")
	assert (h, "not a time: " .. pointIn)
	set (format, controls, "Frame Rate", tonumber (choice))
	set (format, controls, "Point IN Hours", tonumber (h))
	set (format, controls, "Point IN Minutes", tonumber (m))
	set (format, controls, "Point IN Seconds", tonumber (s))
	set (format, controls, "Point IN Frames", tonumber (f))
	set (format, controls, "While Stopped", tonumber (stopped))
	set (format, controls, "Mode", 1)
end

-- Ardour connects a new track's outputs a moment after making the track;
-- adding a plug-in while those connections are queued can hang it.
local function waitForConnection (port)
	for _ = 1, 100 do
		local _, t = Session:engine ():get_connections ("ardour:" .. port:name (), C.StringVector ())
		if t[2]:size () > 0 then
			return
		end
		waitForProcessing ()
	end
	error ("Ardour did not connect " .. port:name ())
end

local function addTrack (format)
	-- As the Add Track dialog does it: the plug-in as the instrument of a
	-- track made with a MIDI output only (see ltc-session.lua for why).
	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local tracks = Session:new_midi_track (midi, midi, true, findPlugin (format), nil, nil, 1, trackName (format),
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	assert (tracks:size () == 1, "no MIDI track for the " .. format)
	local route = tracks:front ():to_route ()
	assert (not route:nth_plugin (0):isnil (), "Ardour cannot load the " .. format .. " plug-in")
	assert (route:output ():n_ports ():n_audio () == 2, "the " .. format .. " track has " ..
		route:output ():n_ports ():n_audio () .. " audio outputs, not the plug-in's 2")
	waitForConnection (route:output ():nth (0))
	result ("track", format, "ready")
	return route
end

local function save (snapshot)
	assert (Session:save_state (snapshot, false, false, false, false, false) == 0, "cannot save " .. snapshot)
end

local function waitUntil (condition, what)
	for _ = 1, 6000 do
		if condition () then
			return
		end
		sleep (0.01)
	end
	error ("waited a minute for " .. what)
end

-- Ardour's Lua makes no session range or loop range of its own; they go
-- into a saved session's file as the editor saves them (positions in
-- superclocks, 282,240,000 a second), for Ardour to read when it opens the
-- session. Location: { id, name, first sample, end sample, flags }.
local function addLocations (snapshot, locations)
	local path = folder .. "/" .. snapshot .. ".ardour"
	local file = assert (io.open (path))
	local text = file:read ("a")
	file:close ()
	local perSample = 282240000 // rate
	local elements = {}
	for _, l in ipairs (locations) do
		elements[#elements + 1] = string.format (
			'    <Location id="%d" name="%s" start="a%d" end="a%d" flags="%s" locked="0" timestamp="0" cue="0"/>\n',
			l[1], l[2], l[3] * perSample, l[4] * perSample, l[5])
	end
	local changed, count = text:gsub ("<Locations/>", function ()
		return "<Locations>\n" .. table.concat (elements) .. "  </Locations>"
	end)
	assert (count == 1, path .. " has no empty Locations")
	file = assert (io.open (path, "w"))
	file:write (changed)
	file:close ()
end

-- The test script gives word by making a file.
local function waitForFile (path)
	local file = io.open (path)
	while not file do
		sleep (0.05)
		file = io.open (path)
	end
	file:close ()
end

if action == "export" then
	startEngine ("None (Dummy)")
	assert (create_session (folder, sessionName, rate), "cannot create a session in " .. folder)
	local routes = { LV2 = addTrack ("LV2"), VST3 = addTrack ("VST3") }
	for i = 5, #arg do
		local name, format, choice, pointIn, first, last =
			arg[i]:match ("^([%w-]+)/(%w+)/(%d)/([%d:]+)/(%d+)/(%d+)$")
		assert (name and routes[format], "not a snapshot: " .. arg[i])
		for other, route in pairs (routes) do
			route:set_active (other == format, nil)
		end
		waitForProcessing ()
		setUp (format, routes[format], choice, pointIn, 0)
		save (name)
		addLocations (name, { { 900001, "session", tonumber (first), tonumber (last), "IsSessionRange" } })
		result ("snapshot", name)
	end
	close_session ()

elseif action == "transport" then
	local flagFile = arg[7]:match ("^flag=(.*)$")
	assert (flagFile, "no flag file")
	local backend = startEngine ("JACK")
	assert (create_session (folder, sessionName, rate), "cannot create a session in " .. folder)
	for i, format in ipairs ({ "LV2", "VST3" }) do
		local choice, pointIn, stopped = arg[4 + i]:match ("^(%d)/([%d:]+)/(%d)$")
		assert (choice, "not a track: " .. arg[4 + i])
		setUp (format, addTrack (format), choice, pointIn, stopped)
	end
	-- The loop range, as the editor's loop markers set it: an odd number of
	-- samples long, starting off any frame edge.
	local loopStart, loopEnd = 40 * rate + 777, 41 * rate + 24333
	save ("")
	close_session ()
	addLocations (sessionName, { { 900001, "Loop", loopStart, loopEnd, "IsAutoLoop,IsHidden" } })
	assert (load_session (folder, sessionName), "cannot open the session again")
	local loop = Session:locations ():auto_loop_location ()
	assert (loop and loop:start ():samples () == loopStart and loop:_end ():samples () == loopEnd,
		"the session has no loop range from " .. loopStart .. " to " .. loopEnd)
	result ("loop", loopStart, loopEnd)
	-- The master bus goes to no sound card: with the dummy driver's output
	-- latency Ardour would run the tracks ahead of the transport, and the
	-- positions the plug-in follows would be the transport's plus that.
	local master = Session:master_out ():output ()
	for i = 0, master:n_ports ():n_total () - 1 do
		master:nth (i):disconnect_all ()
	end
	for _ = 1, 20 do
		waitForProcessing ()
	end
	assert (Session:worst_latency_preroll () == 0, "Ardour compensates a latency of " .. Session:worst_latency_preroll ())
	result ("ready")

	waitForFile (flagFile)

	-- Roll from the start; three seconds in, locate while rolling.
	assert (Session:transport_sample () == 0, "the transport is not at the start")
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	waitUntil (function () return Session:transport_sample () >= 3 * rate end, "three seconds of rolling")
	local target = 20 * rate + 1234
	result ("locate_requested", Session:transport_sample ())
	Session:request_locate (target, false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
	waitUntil (function () local p = Session:transport_sample () return p >= target and p < loopStart end,
		"the locate")
	result ("located", target)

	-- Two seconds on, the loop: it plays from its start, wraps three times,
	-- and the transport stops halfway through the fourth pass.
	waitUntil (function () return Session:transport_sample () >= target + 2 * rate end, "two seconds after the locate")
	result ("loop_requested", Session:transport_sample ())
	Session:request_play_loop (true, true)
	local wraps, last = -1, Session:transport_sample ()
	local middle = (loopStart + loopEnd) // 2
	waitUntil (function ()
		local p = Session:transport_sample ()
		if p >= loopStart and p < loopEnd and (p < last or last < loopStart or last >= loopEnd) then
			wraps = wraps + 1
		end
		last = p
		return wraps == 3 and p >= middle
	end, "three loop wraps")
	result ("stop_requested", Session:transport_sample ())
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	waitUntil (function () return Session:transport_stopped () end, "the stop")
	local stopped = Session:transport_sample ()
	result ("stopped", stopped)
	-- A second later, a locate while stopped; then two seconds standing
	-- there, which the recording must cover.
	local cycles = math.ceil (rate / backend:buffer_size ())
	assert (ARDOUR.LuaAPI.wait_for_process_callback (cycles, 60000), "the engine stopped")
	local parked = 30 * rate + 4321
	Session:request_locate (parked, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	waitUntil (function () return Session:transport_sample () == parked end, "the locate while stopped")
	result ("parked", parked)
	cycles = math.ceil (2 * rate / backend:buffer_size ())
	assert (ARDOUR.LuaAPI.wait_for_process_callback (cycles, 120000),
		"the engine stopped before " .. cycles .. " cycles had passed")
	result ("ran_on", cycles, "cycles")
	-- The session closes once the recording has ended.
	waitForFile (flagFile .. "-recorded")
	close_session ()

else
	error ("unknown action " .. tostring (action))
end
result ("done")
