! Reads the base-flow journals <prefix>.jou3 (one record) and <prefix>.jou4 (nmodes mode
! records) of a model of n unknowns as the solver's Fortran runtime reads them, and reports per
! quantity the sum of the values' bit patterns (reals as 32-bit integers) and the status of the
! read past the last record.
!   basefl_journal_reader <prefix> <n> <nmodes>
program basefl_journal_reader
  implicit none
  character(len=256) :: prefix, arg
  integer :: n, nmodes, m, q, i, ios
  real, allocatable :: v(:, :), d(:, :)

  call get_command_argument(1, prefix)
  call get_command_argument(2, arg)
  read (arg, *) n
  call get_command_argument(3, arg)
  read (arg, *) nmodes
  allocate (v(7, n), d(3, n))

  open (13, file=trim(prefix)//'.jou3', form='unformatted', status='old', action='read')
  read (13, iostat=ios) ((v(q, i), q=1, 7), i=1, n)
  if (ios /= 0) then
    print '(a,i0)', 'jou3 read failed ', ios
    stop 1
  end if
  do q = 1, 7
    print '(a,i0,1x,i0)', 'jou3 ', q, sum(int(transfer(v(q, :), [0], n), 8))
  end do
  read (13, iostat=ios) v(1, 1)
  print '(a,i0)', 'jou3 end ', ios
  close (13)

  open (14, file=trim(prefix)//'.jou4', form='unformatted', status='old', action='read')
  do m = 1, nmodes
    read (14, iostat=ios) ((d(q, i), q=1, 3), i=1, n)
    if (ios /= 0) then
      print '(a,i0,1x,i0)', 'jou4 read failed ', m, ios
      stop 2
    end if
    do q = 1, 3
      print '(a,i0,1x,i0,1x,i0)', 'jou4 ', m, q, sum(int(transfer(d(q, :), [0], n), 8))
    end do
  end do
  read (14, iostat=ios) d(1, 1)
  print '(a,i0)', 'jou4 end ', ios
  close (14)
end program basefl_journal_reader
